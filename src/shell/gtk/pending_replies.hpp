#pragma once

// Long command replies on their way to the page: the bridge script hands the
// page the address of each, and the page fetches it once from the app's
// scheme.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/glib_ptr.hpp"

namespace quorvane::gtk {

// Where the long replies are fetched from under the app's origin; no asset
// lies there.
inline constexpr std::string_view replies_folder = "/replies/";

// At most one reply waits at a time: a newer one replaces it, so a reply the
// page never fetches is not kept for long.
class PendingReplies {
 public:
  PendingReplies() = default;
  PendingReplies(const PendingReplies&) = delete;
  PendingReplies& operator=(const PendingReplies&) = delete;

  // Keeps the reply's bytes and returns the URI the page fetches them from.
  std::string keep(std::unique_ptr<char[]> bytes, std::size_t size);
  // The bytes of the reply at `path`, handed over once; null when there is none.
  GBytesPtr take(std::string_view path);

 private:
  std::uint64_t count_ = 0;
  std::string path_;
  GBytesPtr bytes_;
};

// The replies waiting on the default web context, which lives as long as the
// process.
PendingReplies& pending_replies();

}  // namespace quorvane::gtk
