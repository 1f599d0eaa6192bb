// WebKitGTK translates keys into editing commands by handing each key to a
// GtkTextView of its own, which it makes a child of the web view: 0 × 0,
// editable and focusable. GTK's focus chain therefore reaches it when the
// page's last control hands the focus back to the window, and it keeps the
// focus from then on: Tab and Shift+Tab never return to the page, Page Down
// no longer scrolls it, and on GTK 4.18 every Tab is typed into it. Taking it
// out of the focus chain lets the focus wrap around to the page again; the
// translation keeps working, since the web view forwards each key to the
// widget whether or not it could take the focus.
//
// This can go once WebKitGTK keeps that widget out of the focus chain itself
// (WebKitGTK 2.54 still does not).

#include "shell/gtk/key_translator_focus.hpp"

namespace quorvane::gtk {

void keep_key_translator_out_of_focus(WebKitWebView* web_view) {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(web_view)); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_TEXT_VIEW(child)) continue;
    gtk_widget_set_focusable(child, FALSE);
    gtk_widget_set_can_focus(child, FALSE);
  }
}

}  // namespace quorvane::gtk
