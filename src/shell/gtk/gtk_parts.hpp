#pragma once

// The pieces the GTK shell is assembled from, one file each.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"

namespace quorvane::gtk {

// Serves the asset table under quorvane://app/. The table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// A content manager that carries the bridge script into the top frame at
// document start and routes the page's messages to `handler`, which must
// outlive it.
WebKitUserContentManager* new_bridge_content_manager(const CommandHandler& handler);

// Keeps the web view on the app's own pages: other navigations, new windows and
// dropped files are refused.
void restrict_navigation(WebKitWebView* web_view);

// Answers the page's file chooser with a folder choice; `picker` must outlive the view.
void answer_file_choosers_with_folders(WebKitWebView* web_view, const FolderPicker& picker);

// The regular files directly in `folder`, following links, in name order.
std::vector<std::filesystem::path> folder_files(const std::filesystem::path& folder);

// Creates the window described by `record` around `content`.
GtkWindow* new_window_from_record(GtkApplication* application, const WindowRecord& record, GtkWidget* content);

// Makes the embedded default window icon known to GTK under `icon_name`.
void install_default_window_icon(const char* icon_name);

}  // namespace quorvane::gtk
