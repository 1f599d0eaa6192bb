#pragma once

// The application menu as a GTK menu bar, with an application action behind
// every entry it shows.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/menu.hpp"
#include "app/page_entries.hpp"
#include "shell/gtk/print_dialog.hpp"
#include "shell/gtk/save_dialog.hpp"

namespace quorvane::gtk {

// The application menu on a running GtkApplication: the menu it shows, what its
// actions act on, and where entries of the application's own report a choice.
// Must outlive the application's run.
struct ApplicationMenu {
  ApplicationMenu() = default;
  ApplicationMenu(const ApplicationMenu&) = delete;
  ApplicationMenu& operator=(const ApplicationMenu&) = delete;
  ~ApplicationMenu();  // lets go of the windows it watches

  Menu menu;
  std::function<void(const std::string& id)> on_item_chosen;

  // Filled in as the menu is installed and the main window opens.
  GtkApplication* application = nullptr;
  GtkWindow* main_window = nullptr;     // cleared when the window goes
  WebKitWebView* web_view = nullptr;    // cleared when the view goes
  GtkWindow* about_dialog = nullptr;    // the About dialog while it is open
  std::vector<std::optional<AboutMetadata>> about_panels;  // one per About entry shown
  std::string icon_name;                                   // the window icon's name in the icon theme
  std::span<const std::uint8_t> default_window_icon_png;   // its 64-pixel member

  // The entries that act on the page: what the page last said of itself,
  // and how a file is saved and the page printed.
  PageState page_state;
  std::vector<PageEntry> page_entries_shown;
  const SavePicker* save_picker = nullptr;
  const PrintRunner* print_runner = nullptr;
};

// Adds an application action for every entry the menu shows, with its
// accelerator, and makes the menu the application's menu bar. Call once, from
// the application's "startup".
void install_application_menu(GtkApplication* application, ApplicationMenu& menu);

// Shows the menu bar on the main window and points the menu's actions at the
// window and its web view.
void attach_application_menu(ApplicationMenu& menu, GtkApplicationWindow* window, WebKitWebView* web_view);

// The accelerator of a role on Linux desktops, in GTK's syntax, if it has one.
std::optional<std::string> linux_accelerator(MenuRole role);

// Every accelerator of a role on Linux desktops: the one the menu shows first,
// then the other keys that do the same there (the keypad's, Ctrl+= for Ctrl++).
std::vector<std::string> linux_accelerators(MenuRole role);

// A key equivalent on Linux desktops, in GTK's syntax: Command becomes Ctrl.
std::string linux_accelerator(const KeyEquivalent& key);

}  // namespace quorvane::gtk
