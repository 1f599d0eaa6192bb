#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "shell/shell.hpp"

namespace quorvane::gtk {

using shell::Shell;

// The scheme and host the page is served under: quorvane://app/index.html.
inline constexpr const char* app_scheme = "quorvane";
inline constexpr const char* app_origin = "quorvane://app";

// The longest reply text the bridge hands to the page. A script-message reply
// of more than about a gibibyte arrived as undefined, and one of 2 GiB ended
// the whole program; long replies are now fetched instead, but the page still
// makes one script string of the text and parses it, so a gibibyte stays the
// limit, well below the engine's longest string. A longer reply is answered
// with an error text instead.
inline constexpr std::size_t engine_reply_capacity = std::size_t{1} << 30;

// Asks the user for a folder; calls `done` with the folder, or with nothing when
// the choice was cancelled.
using FolderPicker =
    std::function<void(GtkWindow* parent, std::function<void(std::optional<std::filesystem::path>)> done)>;

// Called once the main window's page has finished loading. Lets tests look at
// the real window and web view; the product registers none.
using PageLoadedListener = std::function<void(GtkWindow* window, WebKitWebView* web_view)>;

// The Linux backend: GTK 4 windows, menus and dialogs around a WebKitGTK 6.0 web view.
class GtkShell final : public Shell {
 public:
  GtkShell();

  Result<void> run(const ShellConfig& config) override;

  // Replaces the native folder dialog, which each run otherwise gets afresh.
  void set_folder_picker(FolderPicker picker) { folder_picker_ = std::move(picker); }
  void on_page_loaded(PageLoadedListener listener) { page_loaded_ = std::move(listener); }
  // Lets tests try a reply too long for the engine without building one.
  void limit_replies_to(std::size_t bytes) { reply_capacity_ = bytes; }

 private:
  std::size_t reply_capacity_ = engine_reply_capacity;
  FolderPicker folder_picker_;
  PageLoadedListener page_loaded_;
};

// The native folder dialog. Each picker opens it in the folder last chosen
// with that picker, held in memory only, or else in the home folder.
FolderPicker native_folder_picker();

}  // namespace quorvane::gtk
