// Where the GTK test drivers still need calls that GTK 4.18 (Debian 13)
// marks as deprecated and GTK 4.8 (Debian 12) offers no replacement for.
// The calls the product makes too are the product's own
// (src/shell/gtk/gtk_compat.hpp, which says when they go); the ones only the
// drivers make are kept here, and only here, with the warning silenced for
// them alone, so the rest of the drivers build with deprecations as errors on
// both releases. Everything that has a successor in both versions uses that
// successor directly instead.
#pragma once

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/gtk_compat.hpp"

namespace quorvane::test {

using quorvane::gtk::chosen_file;
using quorvane::gtk::show_folder_in;
using quorvane::gtk::suggest_file_name;

// The product's dialogs are a GtkFileChooserDialog and GtkMessageDialogs,
// deprecated since GTK 4.10 in favour of GtkFileDialog and GtkAlertDialog,
// which GTK 4.8 lacks. These go when the product's dialogs move to those, that
// is, once Debian 12 is no longer built for.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
inline GtkFileChooserAction file_chooser_action(GtkFileChooser* chooser) {
  return gtk_file_chooser_get_action(chooser);
}

inline GFile* file_chooser_folder(GtkFileChooser* chooser) { return gtk_file_chooser_get_current_folder(chooser); }

inline bool is_message_dialog(GObject* window) { return GTK_IS_MESSAGE_DIALOG(window); }
G_GNUC_END_IGNORE_DEPRECATIONS

// The real-app suite drives the window with X input, so it needs the X
// window behind a surface. GTK 4.18 deprecates its whole X11 backend with no
// replacement for this; it goes when the suite drives the app other than
// through X (or GTK drops the backend, with GTK 5).
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
inline unsigned long x11_window_of(GdkSurface* surface) {
  return GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace quorvane::test
