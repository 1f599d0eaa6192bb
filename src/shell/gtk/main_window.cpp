#include "shell/gtk/main_window.hpp"

#include <string>

// Generated from icons/64x64.png when the program is built.
extern "C" void quorvane_window_icon_register_resource(void);

namespace quorvane::gtk {

GtkWindow* new_window_from_record(GtkApplication* application, const WindowRecord& record, GtkWidget* content) {
  auto* window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(window), std::string(record.label).c_str());
  const std::string title(record.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, record.inner_size.width, record.inner_size.height);
  // The minimum belongs to the content; -1 leaves the height to the content's
  // own (none of the program's).
  gtk_widget_set_size_request(content, record.min_width.value_or(-1), record.min_height.value_or(-1));
  gtk_window_set_resizable(window, record.resizable);
  gtk_window_set_decorated(window, record.decorations);
  gtk_window_set_deletable(window, record.closable);
  gtk_window_set_child(window, content);
  if (record.maximized) gtk_window_maximize(window);
  if (record.fullscreen) gtk_window_fullscreen(window);
  return window;
}

void show_window_from_record(GtkWindow* window, const WindowRecord& record) {
  if (!record.visible) return;
  if (record.focused) {
    gtk_window_present(window);
  } else {
    gtk_widget_set_visible(GTK_WIDGET(window), TRUE);
  }
}

// GTK's default size covers everything inside the window frame, a menu bar or
// a client-side title bar included, while the record gives the size of the
// page itself. What the window holds besides the page is measured before the
// window is shown, so it is mapped at its final size and the page gets
// exactly the record's size from its first frame.
void size_window_for_content(GtkWindow* window, GtkWidget* content, LogicalSize inner) {
  // An application window builds its menu bar when it is realized.
  gtk_widget_realize(GTK_WIDGET(window));
  int extra_height = 0;
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (child == content || !gtk_widget_get_visible(child)) continue;
    int natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, inner.width, nullptr, &natural, nullptr, nullptr);
    extra_height += natural;
  }
  gtk_window_set_default_size(window, inner.width, inner.height + extra_height);
}

void install_default_window_icon(const char* icon_name) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  quorvane_window_icon_register_resource();
  // The icon is compiled into the program as a resource laid out like an icon
  // theme folder, so GTK finds it by name without any file on disk.
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(display), QUORVANE_ICON_RESOURCE_PATH);
  gtk_window_set_default_icon_name(icon_name);
}

}  // namespace quorvane::gtk
