#pragma once

// Runs a script in the real web view from a test or benchmark host and hands
// back what it returned, read as JSON; and lets the main loop run until a
// test's condition holds.

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::testing {

// Called with the script's result (null for undefined) or, when the script
// threw or could not run, with an empty result and the failure's text.
using PageScriptDone = std::function<void(const nlohmann::json& result, const std::string& failure)>;

// Runs `body` as the body of an async function in the page's main world.
inline void call_page_script(WebKitWebView* web_view, const std::string& body, PageScriptDone done) {
  webkit_web_view_call_async_javascript_function(
      web_view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<PageScriptDone> finish(static_cast<PageScriptDone*>(data));
        gtk::GErrorPtr error;
        const gtk::GObjectPtr<JSCValue> value(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, gtk::out(error)));
        if (!value) {
          const std::string failure = error ? error->message : "the script failed";
          (*finish)(nlohmann::json(), failure);
          return;
        }
        nlohmann::json parsed;
        if (!jsc_value_is_undefined(value.get())) {
          const gtk::GCharPtr text(jsc_value_to_json(value.get(), 0));
          parsed = text ? nlohmann::json::parse(text.get()) : nlohmann::json();
        }
        (*finish)(parsed, "");
      },
      new PageScriptDone(std::move(done)));
}

// Lets the main loop run until `done` holds; says whether it did in time.
inline bool run_until(const std::function<bool()>& done, double seconds = 5) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

}  // namespace quorvane::testing
