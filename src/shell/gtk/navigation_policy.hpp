#pragma once

#include <webkit/webkit.h>

namespace quorvane::gtk {

// Keeps the web view on the app's own pages: other navigations, new windows and
// dropped files are refused.
void restrict_navigation(WebKitWebView* web_view);

}  // namespace quorvane::gtk
