/*
 * Holds at most one long reply: keep stores its bytes under a fresh numbered path, and take hands
 * them over once, and only for that path.
 */
#include "shell/gtk/pending_replies.hpp"

#include "shell/gtk/asset_scheme.hpp"

namespace quorvane::gtk {

std::string PendingReplies::keep(std::unique_ptr<char[]> bytes, std::size_t size) {
  char* data = bytes.release();
  // The GBytes takes over the released array and frees it with delete[] once its last reference
  // goes.
  bytes_.reset(g_bytes_new_with_free_func(data, size, [](gpointer owned) { delete[] static_cast<char*>(owned); }, data));
  // The first reply lives at /replies/1.json, the second at /replies/2.json, so an older address
  // no longer matches.
  path_ = std::string(replies_folder) + std::to_string(++count_) + ".json";
  return std::string(app_origin) + path_;
}

GBytesPtr PendingReplies::take(std::string_view path) {
  if (!bytes_ || path != path_) return nullptr;
  path_.clear();
  return std::move(bytes_);
}

PendingReplies& pending_replies() {
  static PendingReplies replies;
  return replies;
}

}  // namespace quorvane::gtk
