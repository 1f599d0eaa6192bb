// The yardstick for Quorvane's start-up: the least a GTK 4 + WebKitGTK 6.0
// program can do to show a page from memory. One window of the main window's
// size holding a web view, a custom scheme serving a one-line page from a
// string, and a script-message handler with reply; the page's only script
// posts a message, and the program prints the monotonic clock (the clock of
// CLOCK_MONOTONIC, which Node's hrtime also reads) when it arrives, then quits.
//
//   quorvane_bench_bare

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <ctime>

// Header only: the bare window shares none of the program's code, only the
// handles its GLib values are held by.
#include "shell/gtk/glib_ptr.hpp"

using quorvane::gtk::GObjectPtr;

namespace {

constexpr char page[] = "<!doctype html><script>webkit.messageHandlers.bare.postMessage('up')</script>\n";

void serve(WebKitURISchemeRequest* request, gpointer) {
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), sizeof page - 1, "text/html");
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("{\"kind\":\"startup\",\"monotonic_ns\":%lld}\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
  const GObjectPtr<JSCValue> value(jsc_value_new_string(jsc_value_get_context(message), "ok"));
  webkit_script_message_reply_return_value(reply, value.get());
  g_idle_add_once([](gpointer) { g_application_quit(g_application_get_default()); }, nullptr);
  return TRUE;
}

void on_activate(GtkApplication* application, gpointer) {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  const GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "bare", nullptr);
  g_signal_connect(manager.get(), "script-message-with-reply-received::bare", G_CALLBACK(on_message), nullptr);
  auto* web_view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager.get(), nullptr));
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 680);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(web_view));
  webkit_web_view_load_uri(web_view, "bare://page/index.html");
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main() {
  const GObjectPtr<GtkApplication> application(gtk_application_new("org.quorvane.BenchBare", G_APPLICATION_NON_UNIQUE));
  g_signal_connect(application.get(), "activate", G_CALLBACK(on_activate), nullptr);
  return g_application_run(G_APPLICATION(application.get()), 0, nullptr);
}
