#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace quorvane::gtk {

// Asks the user for a folder; calls `done` with the folder, or with nothing when
// the choice was cancelled.
using FolderPicker =
    std::function<void(GtkWindow* parent, std::function<void(std::optional<std::filesystem::path>)> done)>;

// The native folder dialog. Each picker opens it in the folder last chosen
// with that picker, held in memory only, or else in the home folder.
FolderPicker native_folder_picker();

}  // namespace quorvane::gtk
