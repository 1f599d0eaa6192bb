#include "app/commands.hpp"

#include "app/json_text_array.hpp"

namespace quorvane {

bool CommandDispatcher::operator()(std::string_view name, const ReplySender& reply) const {
  // Names are matched byte for byte: another case, a blank or a suffix makes another name.
  if (name == "is_arm64_macos") {
    reply(CommandReply::success(is_arm64_macos_build ? "true" : "false"));
    return true;
  }
  if (name == "read_macos_analytics_logs") {
    auto texts = read_macos_analytics_logs(folders_);
    if (texts) {
      reply(CommandReply::success(json_text_array(std::move(texts).value(), CommandReply::envelope_room)));
    } else {
      reply(CommandReply::failure(texts.error().description));
    }
    return true;
  }
  return false;
}

}  // namespace quorvane
