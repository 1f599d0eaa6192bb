#pragma once

// The app's own scheme, from which the web view loads the page, its assets
// and the long command replies.

#include <webkit/webkit.h>

#include "app/assets.hpp"

namespace quorvane::gtk {

// The scheme and host the page is served under: quorvane://app/index.html.
inline constexpr const char* app_scheme = "quorvane";
inline constexpr const char* app_origin = "quorvane://app";

// Serves the asset table under quorvane://app/, and the pending replies. The
// table must outlive the context. A scheme can be registered with a context
// only once.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace quorvane::gtk
