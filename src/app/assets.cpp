/*
 * Picks the media type a file is served with from its name's ending, and finds an embedded asset
 * by its exact path, giving null when no asset has that path.
 */
#include "app/assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quorvane {

std::string_view media_type_for_path(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> by_ending{{
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
  }};
  // Endings are compared case for case in table order, so "/logo.PNG" matches none and is served
  // as opaque bytes.
  for (const auto& [ending, media_type] : by_ending) {
    if (path.ends_with(ending)) return media_type;
  }
  return "application/octet-stream";
}

const Asset* AssetTable::find(std::string_view path) const {
  const auto found = std::ranges::find(assets_, path, &Asset::path);
  return found == assets_.end() ? nullptr : &*found;
}

}  // namespace quorvane
