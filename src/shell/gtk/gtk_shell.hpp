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

// The longest reply text WebKitGTK carries from a script-message handler to
// the page. Somewhat longer replies arrive as undefined, and from 2 GiB on the
// engine ends the whole program; a reply that would be longer is answered with
// an error text instead.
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

  void set_folder_picker(FolderPicker picker) { folder_picker_ = std::move(picker); }
  void on_page_loaded(PageLoadedListener listener) { page_loaded_ = std::move(listener); }
  // Lets tests try a reply too long for the engine without building one.
  void limit_replies_to(std::size_t bytes) { reply_capacity_ = bytes; }

 private:
  std::size_t reply_capacity_ = engine_reply_capacity;
  FolderPicker folder_picker_;
  PageLoadedListener page_loaded_;
};

// The native folder dialog.
FolderPicker native_folder_picker();

}  // namespace quorvane::gtk
