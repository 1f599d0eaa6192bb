// Quorvane stores nothing between runs. The web engine's default network
// session keeps a disk cache, an HSTS database, cache and storage salts and
// website data under the user's cache and data folders; an ephemeral session
// keeps all of that in memory and drops it when the process ends.

#include "shell/gtk/private_session.hpp"

namespace quorvane::gtk {

WebKitNetworkSession* private_network_session() {
  // One session for the life of the process: every web view of the
  // application shares it, and nothing of it outlives the process.
  static WebKitNetworkSession* const session = [] {
    WebKitNetworkSession* created = webkit_network_session_new_ephemeral();
    // Nothing the page could ask for is worth keeping: no credentials are
    // written to the keyring, and no tracking prevention database is kept.
    webkit_network_session_set_persistent_credential_storage_enabled(created, FALSE);
    webkit_network_session_set_itp_enabled(created, FALSE);
    return created;
  }();
  return session;
}

void forget_recent_files() {
  // GTK's file dialogs add every chosen file or folder to the user's list of
  // recently used files (recently-used.xbel), which the next dialog of any
  // application shows under "Recent". The setting is this process's own and
  // is not saved; with it off, GTK neither records the folders chosen here
  // nor shows the "Recent" place in this application's dialogs.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_set(settings, "gtk-recent-files-enabled", FALSE, nullptr);
  }
}

}  // namespace quorvane::gtk
