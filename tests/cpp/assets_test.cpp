/*
 * Checks the embedded page assets against the files under the source tree's frontend folder, that
 * lookups accept only exact table paths, and that the default window icon is the 64-by-64 RGBA PNG
 * from the icons folder.
 */
#include "app/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace quorvane {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Read in binary mode and whole, so the comparison is byte for byte.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(PageAssets, CarryEveryPageFileByteForByteWithItsMediaType) {
  const std::map<std::string, std::string> expected{
      {"/index.html", "text/html"},         {"/styles.css", "text/css"},
      {"/favicon.png", "image/png"},        {"/main.js", "text/javascript"},
      {"/log-parser.js", "text/javascript"}, {"/battery-report.js", "text/javascript"},
      {"/trend-chart.js", "text/javascript"}, {"/about.html", "text/html"},
      {"/assets/about-icon.png", "image/png"},
  };
  const auto& table = page_assets();
  // Matching the size means the table holds no entry beyond the expected ones.
  ASSERT_EQ(table.all().size(), expected.size());
  for (const auto& [path, media_type] : expected) {
    const Asset* asset = table.find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->media_type, media_type) << path;
    EXPECT_EQ(as_text(asset->bytes), read_file(std::string(QUORVANE_SOURCE_DIR) + "/frontend" + path)) << path;
  }
}

TEST(PageAssets, FindNothingOutsideTheTable) {
  // Lookups neither normalise case, slashes or dot segments nor drop a query, so each of these
  // near misses finds nothing.
  for (const std::string_view path : {"", "/", "index.html", "/INDEX.HTML", "/../frontend/index.html",
                                       "/assets", "/etc/passwd", "/index.html?x", "/main.js/"}) {
    EXPECT_EQ(page_assets().find(path), nullptr) << path;
  }
}

TEST(DefaultWindowIcon, IsTheSixtyFourPixelRgbaPng) {
  const auto icon = default_window_icon_png();
  ASSERT_GT(icon.size(), 26u);
  // Bytes 1 to 3 of every PNG signature spell PNG.
  EXPECT_EQ(as_text(icon.subspan(1, 3)), "PNG");
  const auto big_endian = [&](std::size_t at) {
    // PNG stores integers big-endian; the header chunk puts width at offset 16, height at 20 and
    // the colour type at 25.
    return (icon[at] << 24) | (icon[at + 1] << 16) | (icon[at + 2] << 8) | icon[at + 3];
  };
  EXPECT_EQ(big_endian(16), 64);
  EXPECT_EQ(big_endian(20), 64);
  EXPECT_EQ(icon[25], 6) << "colour type RGBA";
  EXPECT_EQ(as_text(icon), read_file(std::string(QUORVANE_SOURCE_DIR) + "/icons/64x64.png"));
}

}  // namespace
}  // namespace quorvane
