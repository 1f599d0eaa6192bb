#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::gtk {

// Asks the user where to save a file, offering `suggested_name`; calls `done`
// with the path, or with nothing when the choice was cancelled. An existing
// file is offered only after the user confirmed replacing it.
using SavePicker = std::function<void(GtkWindow* parent, const std::string& suggested_name,
                                      std::function<void(std::optional<std::filesystem::path>)> done)>;

// The native save dialog; it records no recently used file.
SavePicker native_save_picker();

}  // namespace quorvane::gtk
