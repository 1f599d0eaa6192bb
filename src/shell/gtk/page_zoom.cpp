// The page's zoom in the GTK shell: the View menu's entries and their keys act
// through zoom_page, and Control with the wheel over the page does the same, as
// in every GTK application with a web view. WebKitGTK leaves both to the
// application.

#include "shell/gtk/page_zoom.hpp"

#include "app/page_zoom.hpp"

namespace quorvane::gtk {
namespace {

// How far the wheel has turned with Control held since the last step. A wheel
// reports whole notches; a touchpad reports fractions, which add up to a step.
struct WheelZoom {
  double turned = 0;
};

gboolean on_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
  auto& wheel = *static_cast<WheelZoom*>(data);
  const unsigned held = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller)) &
                        gtk_accelerator_get_default_mod_mask();
  if (held != GDK_CONTROL_MASK) {
    wheel.turned = 0;
    return FALSE;  // the page scrolls as usual
  }
  auto* web_view = WEBKIT_WEB_VIEW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller)));
  wheel.turned += dy;
  // Turning the wheel away from the user (upwards) zooms in.
  while (wheel.turned <= -1) {
    zoom_page(web_view, PageZoom::In);
    wheel.turned += 1;
  }
  while (wheel.turned >= 1) {
    zoom_page(web_view, PageZoom::Out);
    wheel.turned -= 1;
  }
  return TRUE;  // neither the page nor the window scrolls while zooming
}

}  // namespace

void zoom_page(WebKitWebView* web_view, PageZoom change) {
  const double level = webkit_web_view_get_zoom_level(web_view);
  switch (change) {
    case PageZoom::ActualSize: webkit_web_view_set_zoom_level(web_view, actual_size_zoom); break;
    case PageZoom::In: webkit_web_view_set_zoom_level(web_view, zoom_in_from(level)); break;
    case PageZoom::Out: webkit_web_view_set_zoom_level(web_view, zoom_out_from(level)); break;
  }
}

void zoom_with_control_and_wheel(WebKitWebView* web_view) {
  GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
  // Before the web view's own scrolling, which runs in the bubble phase.
  gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
  g_signal_connect_data(scroll, "scroll", G_CALLBACK(on_scroll), new WheelZoom{},
                        [](gpointer wheel, GClosure*) { delete static_cast<WheelZoom*>(wheel); }, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(web_view), scroll);
}

}  // namespace quorvane::gtk
