#pragma once

// Saving a file the user chose, and telling the user when that failed.

#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace quorvane::gtk {

// Writes `text` to `path` whole or not at all: a temporary file in the same
// folder, then a rename. On failure nothing is left behind and the error is
// said in plain words.
Result<void> write_file_whole(const std::filesystem::path& path, std::string_view text);

// Tells the user, over `parent`, that something could not be done and why.
void show_failure(GtkWindow* parent, const std::string& what, const std::string& why);

}  // namespace quorvane::gtk
