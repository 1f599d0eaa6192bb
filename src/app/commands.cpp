#include "app/commands.hpp"

#include <new>

#include "app/json_text_array.hpp"

namespace quorvane {
namespace {

// The reply of read_macos_analytics_logs, never longer than `capacity`: a
// list of texts that would not fit is the error text for too large, known
// before the reply is built, and reading stops as soon as the texts alone are
// too many bytes.
CommandReply analytics_logs_reply(const AnalyticsFolders& folders, std::size_t capacity) {
  try {
    auto texts = read_macos_analytics_logs(folders, capacity);
    if (!texts) return CommandReply::failure(texts.error().description);
    auto json = json_text_array(std::move(texts).value(), capacity);
    if (!json) return CommandReply::failure(analytics_logs_too_large_error);
    return CommandReply::success(std::move(json->bytes), json->size);
  } catch (const std::bad_alloc&) {
    // The reply would fit the bridge, but not into this machine's memory.
    return CommandReply::failure(analytics_logs_too_large_error);
  }
}

}  // namespace

bool CommandDispatcher::operator()(std::string_view name, const ReplySender& reply) const {
  // Names are matched byte for byte: another case, a blank, a suffix or a
  // NUL character makes another name.
  if (name == "is_arm64_macos") {
    reply(CommandReply::success(is_arm64_macos_build ? "true" : "false"));
    return true;
  }
  if (name == "read_macos_analytics_logs") {
    reply(analytics_logs_reply(folders_, reply.capacity()));
    return true;
  }
  return false;
}

}  // namespace quorvane
