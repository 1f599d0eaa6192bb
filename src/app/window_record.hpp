#pragma once

#include <optional>
#include <string_view>

namespace quorvane {

struct LogicalSize {
  int width = 0;
  int height = 0;
};

// Everything the shell needs to create a window; a backend applies every
// field. Sizes are logical points of the window's inner (content) area, never
// device pixels.
//
// What the main window needs beyond these is what every platform gives a
// window by default, so the record does not carry it: no maximum size, no
// position (the platform places the window, and nothing centres it),
// maximizable and minimizable, not transparent, neither always on top nor at
// the bottom, not on all workspaces, not protected from screen capture, the
// system's colour theme, and no background colour of its own.
struct WindowRecord {
  std::string_view label;         // the window's name, for the platform and for finding it
  std::string_view initial_page;  // a key of the asset table
  std::string_view title;
  LogicalSize inner_size;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool resizable = true;
  bool closable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focused = true;  // takes the focus when it is shown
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
};

}  // namespace quorvane
