// The real application for the real-engine suite (tests/real/): the product's
// own start-up (shell, hooks, native folder dialog), plus a line channel on
// the standard streams through which a test looks into the page and the
// window. Input reaches the window only as real X events, sent by the test
// with xdotool; this host never clicks or types.
//
//   driven_host
//
// Once the page has loaded it prints {"ready":true}. Then each line on the
// standard input is one request, and each answer is one line on the standard
// output:
//
//   {"id":1,"op":"eval","body":"return 1 + 1;"}   -> {"id":1,"ok":true,"value":2}
//       runs the body of an async function in the page
//   {"id":2,"op":"frame"}
//       -> the X window of the main window and where the web view's top left
//          corner lies in it: {"xid":…,"x":…,"y":…,"width":…,"height":…}
//   {"id":3,"op":"snapshot","path":"/tmp/shot.png"}
//       saves what the web view shows as a PNG
//   {"id":4,"op":"folder-dialog"}
//       -> the folder the open folder dialog shows, as a path, or null while
//          no folder dialog is open
//   {"id":5,"op":"focus"}
//       -> which widget of the main window has the keyboard focus, by its type
//          name (null for none), and whether it is the web view:
//          {"widget":"WebKitWebView","page":true}
//   {"id":6,"op":"zoom"}
//       -> the web view's zoom level, 1 at the page's actual size
//   {"id":7,"op":"typed-text"}
//       -> the text of the field that has the keyboard in the window that is
//          active (a dialog, say), and the selected part of it:
//          {"text":"…","start":…,"end":…} (in characters), or null
//   {"id":8,"op":"quit"}
//
// A request that fails answers {"id":…,"ok":false,"error":"…"}. The host ends
// when its window closes, on "quit", or when its standard input closes.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/product.hpp"
#include "shell/startup.hpp"
#include "gtk_compat.hpp"
#include "line_channel.hpp"
#include "request_channel.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::answer;

struct Host {
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

json frame_of(const Host& host) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host.window));
  double surface_x = 0;
  double surface_y = 0;
  // A client-side frame puts the window widget inside its surface, offset by
  // its shadow; the X window is the surface.
  gtk_native_get_surface_transform(GTK_NATIVE(host.window), &surface_x, &surface_y);
  // Where the web view's top left corner lies in the window widget.
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(GTK_WIDGET(host.web_view), GTK_WIDGET(host.window), &bounds)) {
    graphene_rect_init(&bounds, 0, 0, 0, 0);
  }
  return {{"xid", quorvane::test::x11_window_of(surface)},
          {"x", surface_x + bounds.origin.x},
          {"y", surface_y + bounds.origin.y},
          {"width", gtk_widget_get_width(GTK_WIDGET(host.web_view))},
          {"height", gtk_widget_get_height(GTK_WIDGET(host.web_view))}};
}

void snapshot(const Host& host, const json& id, const std::string& path) {
  struct Pending {
    json id;
    std::string path;
  };
  webkit_web_view_get_snapshot(
      host.web_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        quorvane::gtk::GErrorPtr error;
        const quorvane::gtk::GObjectPtr<GdkTexture> texture(
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, quorvane::gtk::out(error)));
        if (!texture) {
          answer(pending->id, false, error ? error->message : "no snapshot");
          return;
        }
        const bool saved = gdk_texture_save_to_png(texture.get(), pending->path.c_str());
        answer(pending->id, saved, saved ? json(pending->path) : json("could not write " + pending->path));
      },
      new Pending{id, path});
}

json folder_dialog_folder() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    quorvane::gtk::GObjectPtr window(g_list_model_get_item(toplevels, index));
    if (!GTK_IS_FILE_CHOOSER(window.get()) || !gtk_widget_get_visible(GTK_WIDGET(window.get()))) continue;
    quorvane::gtk::GObjectPtr<GFile> folder(quorvane::test::file_chooser_folder(GTK_FILE_CHOOSER(window.get())));
    if (!folder) return "";
    const quorvane::gtk::GCharPtr path(g_file_get_path(folder.get()));
    return path ? path.get() : "";
  }
  return nullptr;
}

// The text field that has the keyboard in the active window, if any.
json typed_text() {
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    quorvane::gtk::GObjectPtr item(g_list_model_get_item(toplevels, index));
    GtkWindow* window = GTK_WINDOW(item.get());
    if (!gtk_window_is_active(window)) continue;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    if (focus == nullptr || !GTK_IS_EDITABLE(focus)) return nullptr;
    int start = 0;
    int end = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(focus), &start, &end);
    if (start == end) start = end = gtk_editable_get_position(GTK_EDITABLE(focus));
    return {{"text", gtk_editable_get_text(GTK_EDITABLE(focus))}, {"start", start}, {"end", end}};
  }
  return nullptr;
}

// The requests of this host's own, beside "eval" and "quit".
quorvane::testing::RequestHandlers own_requests(const Host& host) {
  return {
      {"frame", [&host](const json& id, const json&) { answer(id, true, frame_of(host)); }},
      {"typed-text", [](const json& id, const json&) { answer(id, true, typed_text()); }},
      {"snapshot", [&host](const json& id, const json& request) { snapshot(host, id, request.value("path", "")); }},
      {"folder-dialog", [](const json& id, const json&) { answer(id, true, folder_dialog_folder()); }},
      {"focus",
       [&host](const json& id, const json&) {
         GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(host.window));
         answer(id, true,
                {{"widget", focus != nullptr ? json(G_OBJECT_TYPE_NAME(focus)) : json(nullptr)},
                 {"page", focus == GTK_WIDGET(host.web_view)}});
       }},
      {"zoom", [&host](const json& id, const json&) { answer(id, true, webkit_web_view_get_zoom_level(host.web_view)); }},
  };
}

}  // namespace

int main() {
  quorvane::gtk::GtkShell shell;
  Host host;
  shell.on_page_loaded([&host](GtkWindow* window, WebKitWebView* web_view) {
    if (host.web_view != nullptr) return;
    host.window = window;
    host.web_view = web_view;
    quorvane::testing::serve_requests(
        web_view, own_requests(host), [] { g_application_quit(g_application_get_default()); }, json{{"ready", true}});
  });
  return quorvane::run_application(shell, quorvane::product_hooks(), std::cerr);
}
