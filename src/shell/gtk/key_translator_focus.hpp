#pragma once

#include <webkit/webkit.h>

namespace quorvane::gtk {

// Takes WebKitGTK's hidden key-translation widget out of the focus chain, so
// the keyboard focus never gets stuck outside the page.
void keep_key_translator_out_of_focus(WebKitWebView* web_view);

}  // namespace quorvane::gtk
