#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/gtk/gtk_parts.hpp"

namespace quorvane::gtk {
namespace {

constexpr const char* channel_name = "quorvane";

// Every reply travels as a JSON envelope; the bridge script unwraps it so the
// page gets the value, or the plain error text. A reply can be hundreds of
// megabytes of log texts: the envelope is put around the payload in place, in
// the room the payload keeps for it, rather than in a copy.
std::string envelope(CommandReply reply) {
  if (!reply.ok) return nlohmann::json{{"ok", false}, {"error", reply.payload}}.dump();
  std::string text = std::move(reply.payload);
  text.insert(0, R"({"ok":true,"value":)");
  text.push_back('}');
  return text;
}

// The script value of `text`, made from its bytes and their length: for a
// reply of a few hundred megabytes of plain ASCII the engine makes it several
// times faster this way than from a C string.
JSCValue* script_string(JSCContext* context, const std::string& text) {
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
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
    JSCValue* value = script_string(context, envelope(std::move(answer)));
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
