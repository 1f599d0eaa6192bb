#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

// Asks the user where to save a file, offering `suggested_name`; calls `done`
// with the path, or with nothing when the choice was cancelled. An existing
// file is offered only after the user confirmed replacing it.
using SavePicker = std::function<void(GtkWindow* parent, const std::string& suggested_name,
                                      std::function<void(std::optional<std::filesystem::path>)> done)>;

// Runs a print of the page; says whether printing started (the operation then
// reports "finished" or "failed"), or whether the user cancelled.
using PrintRunner = std::function<bool(WebKitPrintOperation* operation, GtkWindow* parent)>;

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
  void set_save_picker(SavePicker picker) { save_picker_ = std::move(picker); }
  void set_print_runner(PrintRunner runner) { print_runner_ = std::move(runner); }
  void on_page_loaded(PageLoadedListener listener) { page_loaded_ = std::move(listener); }
  // Lets tests try a reply too long for the engine without building one.
  void limit_replies_to(std::size_t bytes) { reply_capacity_ = bytes; }

 private:
  std::size_t reply_capacity_ = engine_reply_capacity;
  FolderPicker folder_picker_;
  SavePicker save_picker_;
  PrintRunner print_runner_;
  PageLoadedListener page_loaded_;
};

// The native folder dialog. Each picker opens it in the folder last chosen
// with that picker, held in memory only, or else in the home folder.
FolderPicker native_folder_picker();

// The native save dialog; it records no recently used file.
SavePicker native_save_picker();

// GTK's print dialog, whose Print to File writes a PDF.
PrintRunner native_print_dialog();

}  // namespace quorvane::gtk
