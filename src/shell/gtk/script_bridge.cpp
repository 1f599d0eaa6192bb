#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/gtk_parts.hpp"

namespace quorvane::gtk {
namespace {

constexpr const char* channel_name = "quorvane";

// Every reply travels as a JSON envelope; the bridge script unwraps it so the
// page gets the value, or the plain error text. A reply can be hundreds of
// megabytes of log texts: the envelope is written once into a buffer of its
// size, and the payload is let go before the web engine makes its own copy.
std::string envelope(CommandReply reply) {
  if (!reply.ok) return nlohmann::json{{"ok", false}, {"error", reply.payload}}.dump();
  constexpr std::string_view head = R"({"ok":true,"value":)";
  std::string text;
  text.reserve(head.size() + reply.payload.size() + 1);
  text.append(head).append(reply.payload).push_back('}');
  return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto& handler = *static_cast<const CommandHandler*>(user_data);
  std::string name;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    name = text;
    g_free(text);
  }
  JSCContext* context = jsc_value_get_context(message);
  bool replied = false;
  const ReplySender send = [&](CommandReply answer) {
    if (replied) return;
    replied = true;
    JSCValue* value = jsc_value_new_string(context, envelope(std::move(answer)).c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  };
  const bool handled = handler && handler(name, send);
  if (!handled || !replied) send(CommandReply::failure(shell::command_not_found_text(name)));
  return TRUE;
}

}  // namespace

WebKitUserContentManager* new_bridge_content_manager(const CommandHandler& handler) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  const auto source = shell::bridge_script();
  const std::string script(reinterpret_cast<const char*>(source.data()), source.size());
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, user_script);
  webkit_user_script_unref(user_script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel_name, nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::quorvane", G_CALLBACK(on_message),
                   const_cast<CommandHandler*>(&handler));
  return manager;
}

}  // namespace quorvane::gtk
