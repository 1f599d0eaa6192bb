#pragma once

// What keeps the application from storing anything under the user's home
// folder: the web view's session and the folder dialog's recent list.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace quorvane::gtk {

// The network session every web view of the application runs on: ephemeral,
// so its cache, cookies, HSTS records and website data live only in memory.
// Owned by the process; callers must not unref it.
WebKitNetworkSession* private_network_session();

// Stops GTK's dialogs in this process from adding the files and folders the
// user chooses to the desktop's recently used list. Call once GTK is set up.
void forget_recent_files();

}  // namespace quorvane::gtk
