#pragma once

#include <webkit/webkit.h>

namespace quorvane::gtk {

// The page's zoom: back to its actual size, or one step in or out.
enum class PageZoom { ActualSize, In, Out };
void zoom_page(WebKitWebView* web_view, PageZoom change);

// Control with the wheel over the page zooms it instead of scrolling.
void zoom_with_control_and_wheel(WebKitWebView* web_view);

}  // namespace quorvane::gtk
