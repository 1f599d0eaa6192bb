#include "shell/gtk/script_bridge.hpp"

#include <jsc/jsc.h>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/pending_replies.hpp"
#include "shell/shell.hpp"

namespace quorvane::gtk {
namespace {

constexpr const char* channel_name = "quorvane";

// What the message handler needs: where commands go, and how long a reply
// the engine carries.
struct Bridge {
  const CommandHandler* handler;
  std::size_t reply_capacity;
};

// The command name whole, byte for byte, NUL characters included. A lone
// surrogate has no UTF-8 form, and the engine would hand over an empty text
// for the whole name; made well formed first, it stands as U+FFFD and the rest
// of the name is kept.
std::string command_name(JSCValue* message) {
  if (!jsc_value_is_string(message)) return {};
  JSCContext* context = jsc_value_get_context(message);
  GObjectPtr<JSCValue> well_formed_of(jsc_context_evaluate(context, "(text) => text.toWellFormed()", -1));
  GObjectPtr<JSCValue> well_formed;
  if (well_formed_of && jsc_value_is_function(well_formed_of.get())) {
    well_formed = GObjectPtr<JSCValue>(jsc_value_function_call(well_formed_of.get(), JSC_TYPE_VALUE, message, G_TYPE_NONE));
  }
  JSCValue* text = well_formed && jsc_value_is_string(well_formed.get()) ? well_formed.get() : message;
  const GBytesPtr bytes(jsc_value_to_string_as_bytes(text));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data != nullptr ? data : "", size);
}

// Replies up to this long travel inside the envelope; longer ones are
// fetched by the page from the app's scheme. The engine copies a script-message
// reply three times over on its way out (a script string, its serialized form,
// the message to the web process), which for a reply of hundreds of
// megabytes of log texts would hold it four times in the host; a fetched reply
// is held once and read by the engine in small blocks.
constexpr std::size_t inline_reply_bytes = std::size_t{64} << 10;

JSCValue* script_string(JSCContext* context, std::string_view text) {
  // Made from the bytes and their length: faster than from a C string, and
  // a NUL character in the text is kept.
  const GBytesPtr bytes(g_bytes_new_static(text.data(), text.size()));
  return jsc_value_new_string_from_bytes(context, bytes.get());
}

// Every reply travels in an envelope, which the bridge script unwraps, so
// that the page gets the value or the plain error text on every engine:
// {ok: true, json: "…"} with the reply's JSON, {ok: true, at: "quorvane://…"}
// where a long reply's JSON is fetched from, or {ok: false, error: "…"}.
GObjectPtr<JSCValue> envelope(JSCContext* context, CommandReply reply) {
  GObjectPtr<JSCValue> envelope(jsc_value_new_object(context, nullptr, nullptr));
  JSCValue* value = envelope.get();
  GObjectPtr<JSCValue> ok(jsc_value_new_boolean(context, reply.ok()));
  jsc_value_object_set_property(value, "ok", ok.get());
  if (!reply.ok()) {
    GObjectPtr<JSCValue> error(script_string(context, reply.text()));
    jsc_value_object_set_property(value, "error", error.get());
  } else if (reply.text().size() <= inline_reply_bytes) {
    GObjectPtr<JSCValue> json(script_string(context, reply.text()));
    jsc_value_object_set_property(value, "json", json.get());
  } else {
    const std::size_t size = reply.text().size();
    const std::string at = pending_replies().keep(reply.release_bytes(), size);
    GObjectPtr<JSCValue> uri(script_string(context, at));
    jsc_value_object_set_property(value, "at", uri.get());
  }
  return envelope;
}

// The text an exception from a command's handler leaves the page with.
std::string failure_text(const std::string& name) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "command " + name + " failed: out of memory";
  } catch (const std::exception& error) {
    return "command " + name + " failed: " + error.what();
  } catch (...) {
    return "command " + name + " failed";
  }
}

// A GLib callback: nothing may be thrown out of it. A handler that fails
// answers the page with an error text instead.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  const auto& bridge = *static_cast<const Bridge*>(user_data);
  JSCContext* context = jsc_value_get_context(message);
  bool replied = false;
  const auto send = [&](CommandReply answer) {
    if (replied) return;
    const GObjectPtr<JSCValue> value = envelope(context, std::move(answer));
    webkit_script_message_reply_return_value(reply, value.get());
    replied = true;
  };
  std::string name;
  try {
    name = command_name(message);
    const bool handled = *bridge.handler && (*bridge.handler)(name, ReplySender(send, bridge.reply_capacity));
    if (!handled || !replied) send(CommandReply::failure(shell::command_not_found_text(name)));
  } catch (...) {
    try {
      send(CommandReply::failure(failure_text(name)));
    } catch (...) {
      // Not even the error text could be made: the engine answers the page's
      // call on its own once the reply is let go, and the bridge script
      // turns that into its own error text.
    }
  }
  return TRUE;
}

constexpr const char* state_channel_name = "quorvaneState";

void on_page_state(WebKitUserContentManager*, JSCValue* message, gpointer user_data) {
  const auto& listener = *static_cast<const PageStateListener*>(user_data);
  if (!listener || !jsc_value_is_string(message)) return;
  const GCharPtr text(jsc_value_to_string(message));
  try {
    listener(text ? text.get() : "");
  } catch (...) {
    // A report that cannot be taken leaves the entries as they were.
  }
}

}  // namespace

void listen_to_page_state(WebKitUserContentManager* manager, const PageStateListener& listener) {
  webkit_user_content_manager_register_script_message_handler(manager, state_channel_name, nullptr);
  g_signal_connect(manager, "script-message-received::quorvaneState", G_CALLBACK(on_page_state),
                   const_cast<PageStateListener*>(&listener));
}

GObjectPtr<WebKitUserContentManager> new_bridge_content_manager(const CommandHandler& handler,
                                                                std::size_t reply_capacity) {
  GObjectPtr<WebKitUserContentManager> owned(webkit_user_content_manager_new());
  WebKitUserContentManager* manager = owned.get();
  const auto source = shell::bridge_script();
  const std::string script(reinterpret_cast<const char*>(source.data()), source.size());
  const WebKitUserScriptPtr user_script(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                               nullptr));
  webkit_user_content_manager_add_script(manager, user_script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel_name, nullptr);
  auto* bridge = new Bridge{&handler, reply_capacity};
  g_object_set_data_full(G_OBJECT(manager), "quorvane-bridge", bridge,
                         [](gpointer data) { delete static_cast<Bridge*>(data); });
  g_signal_connect(manager, "script-message-with-reply-received::quorvane", G_CALLBACK(on_message), bridge);
  return owned;
}

}  // namespace quorvane::gtk
