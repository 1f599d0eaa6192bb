#pragma once

#include <optional>
#include <string_view>

namespace quorvane {

enum class ColorTheme { FollowSystem, Light, Dark };

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// Everything the shell needs to create a window. Sizes are logical points of
// the window's inner (content) area, never device pixels. Properties that are
// not listed keep the shell's defaults.
struct WindowRecord {
  std::string_view label;
  std::string_view initial_page;  // a key of the asset table
  std::string_view title;
  LogicalSize inner_size;
  std::optional<int> min_width;
  std::optional<int> min_height;
  std::optional<LogicalSize> max_size;
  bool centered = false;  // false: the platform places the window
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool on_all_workspaces = false;
  bool content_protected = false;
  ColorTheme theme = ColorTheme::FollowSystem;
};

// The one window Quorvane opens. It always starts from this record: nothing
// about its last size or place is remembered.
inline constexpr WindowRecord main_window_record{
    .label = "main",
    .initial_page = "/index.html",
    .title = "Quorvane",
    .inner_size = {800, 680},
    .min_width = 360,
    .min_height = std::nullopt,
    .max_size = std::nullopt,
};

}  // namespace quorvane
