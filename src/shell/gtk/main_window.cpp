#include "shell/gtk/gtk_parts.hpp"

// Generated from icons/64x64.png when the program is built.
extern "C" void quorvane_window_icon_register_resource(void);

namespace quorvane::gtk {

namespace {

struct InnerSize {
  int width;
  int height;
};

// GTK's default size covers everything inside the window frame, a menu bar or a
// client-side title bar included, while the record gives the size of the page
// itself. On the first frame the content has its real size, so the difference
// is known exactly and is added once.
gboolean fit_content_once(GtkWidget* content, GdkFrameClock*, gpointer user_data) {
  const auto* wanted = static_cast<const InnerSize*>(user_data);
  const int width = gtk_widget_get_width(content);
  const int height = gtk_widget_get_height(content);
  if (width <= 0 || height <= 0) return G_SOURCE_CONTINUE;
  auto* window = GTK_WINDOW(gtk_widget_get_root(content));
  if (!gtk_window_is_maximized(window) && !gtk_window_is_fullscreen(window) &&
      (width != wanted->width || height != wanted->height)) {
    int default_width = 0;
    int default_height = 0;
    gtk_window_get_default_size(window, &default_width, &default_height);
    gtk_window_set_default_size(window, default_width + wanted->width - width,
                                default_height + wanted->height - height);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkWindow* new_window_from_record(GtkApplication* application, const WindowRecord& record, GtkWidget* content) {
  auto* window = GTK_WINDOW(gtk_application_window_new(application));
  const std::string title(record.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, record.inner_size.width, record.inner_size.height);
  gtk_widget_add_tick_callback(content, fit_content_once, new InnerSize{record.inner_size.width, record.inner_size.height},
                               [](gpointer data) { delete static_cast<InnerSize*>(data); });
  // The minimum belongs to the content; -1 leaves the height to the content's
  // own (none of the program's).
  gtk_widget_set_size_request(content, record.min_width.value_or(-1), record.min_height.value_or(-1));
  gtk_window_set_resizable(window, record.resizable);
  gtk_window_set_decorated(window, record.decorations);
  gtk_window_set_deletable(window, record.closable);
  gtk_window_set_child(window, content);
  if (record.maximized) gtk_window_maximize(window);
  if (record.fullscreen) gtk_window_fullscreen(window);
  // No position is set: GTK 4 leaves placement to the platform, and nothing
  // centres the window.
  return window;
}

void install_default_window_icon(const char* icon_name) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  static bool registered = false;
  if (!registered) {
    quorvane_window_icon_register_resource();
    registered = true;
  }
  // The icon is compiled into the program as a resource laid out like an icon
  // theme folder, so GTK finds it by name without any file on disk.
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), "/org/quorvane/Quorvane/icons");
  gtk_window_set_default_icon_name(icon_name);
}

}  // namespace quorvane::gtk
