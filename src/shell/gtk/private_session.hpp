#pragma once

#include <webkit/webkit.h>

namespace quorvane::gtk {

// The network session every web view of the application runs on: ephemeral,
// so its cache, cookies, HSTS records and website data live only in memory.
// Owned by the process; callers must not unref it.
WebKitNetworkSession* private_network_session();

}  // namespace quorvane::gtk
