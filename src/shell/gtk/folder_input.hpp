#pragma once

// The page's folder input, answered by the shell with the chosen folder's files.

#include <webkit/webkit.h>

#include <filesystem>
#include <vector>

#include "shell/gtk/folder_dialog.hpp"

namespace quorvane::gtk {

// Answers the page's file chooser with a folder choice; `picker` must outlive the view.
void answer_file_choosers_with_folders(WebKitWebView* web_view, const FolderPicker& picker);

// The regular files directly in `folder`, following links, in name order.
std::vector<std::filesystem::path> folder_files(const std::filesystem::path& folder);

}  // namespace quorvane::gtk
