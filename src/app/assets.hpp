#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quorvane {

// One file carried inside the program, keyed by its absolute path ("/index.html").
struct Asset {
  std::string_view path;
  std::string_view media_type;
  std::span<const std::uint8_t> bytes;
};

// The media type an asset is served with, decided by its file name ending.
// Unknown endings are served as opaque bytes.
std::string_view media_type_for_path(std::string_view path);

// A fixed set of embedded files. Lookups never touch the disk: a path that is
// not in the table is simply not found.
class AssetTable {
 public:
  explicit AssetTable(std::vector<Asset> assets) : assets_(std::move(assets)) {}

  [[nodiscard]] const Asset* find(std::string_view path) const;
  [[nodiscard]] std::span<const Asset> all() const { return assets_; }

 private:
  std::vector<Asset> assets_;
};

// The page's files (frontend/), embedded when the program is built.
const AssetTable& page_assets();

// The 64 x 64 RGBA default window icon, as PNG bytes.
std::span<const std::uint8_t> default_window_icon_png();

}  // namespace quorvane
