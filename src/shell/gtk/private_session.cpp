// Quorvane stores nothing between runs. The web engine's default network
// session keeps a disk cache, an HSTS database, cache and storage salts and
// website data under the user's cache and data folders; an ephemeral session
// keeps all of that in memory and drops it when the process ends.

#include "shell/gtk/private_session.hpp"

namespace quorvane::gtk {

WebKitNetworkSession* private_network_session() {
  // One session for the life of the process: every web view of the
  // application shares it, and nothing of it outlives the process.
  static WebKitNetworkSession* const session = webkit_network_session_new_ephemeral();
  return session;
}

}  // namespace quorvane::gtk
