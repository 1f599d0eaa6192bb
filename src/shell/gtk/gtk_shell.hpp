#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstddef>
#include <functional>

#include "shell/gtk/folder_dialog.hpp"
#include "shell/gtk/print_dialog.hpp"
#include "shell/gtk/save_dialog.hpp"
#include "shell/gtk/script_bridge.hpp"
#include "shell/shell.hpp"

namespace quorvane::gtk {

using shell::Shell;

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

}  // namespace quorvane::gtk
