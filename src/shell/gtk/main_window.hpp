#pragma once

// The main window, made from the application's window record.

#include <gtk/gtk.h>

#include "app/window_record.hpp"

namespace quorvane::gtk {

// Creates the window described by `record` around `content`.
GtkWindow* new_window_from_record(GtkApplication* application, const WindowRecord& record, GtkWidget* content);

// Shows the window if its record says so, taking the focus if it says so.
void show_window_from_record(GtkWindow* window, const WindowRecord& record);

// Sizes `window` so that `content` gets `inner`, whatever else the window
// holds (a menu bar). Call when the window is complete, before it is shown.
void size_window_for_content(GtkWindow* window, GtkWidget* content, LogicalSize inner);

// Makes the embedded default window icon known to GTK under `icon_name`. Call
// once, from the application's "startup".
void install_default_window_icon(const char* icon_name);

}  // namespace quorvane::gtk
