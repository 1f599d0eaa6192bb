#pragma once

// The pieces the GTK shell is assembled from, one file each.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_entries.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace quorvane::gtk {

// Long command replies on their way to the page, which fetches each once from
// the app's scheme. At most one waits at a time: a newer one replaces it, so a
// reply the page never fetches is not kept for long.
class PendingReplies {
 public:
  PendingReplies() = default;
  PendingReplies(const PendingReplies&) = delete;
  PendingReplies& operator=(const PendingReplies&) = delete;
  ~PendingReplies();

  // Keeps the reply's bytes and returns the URI the page fetches them from.
  std::string keep(std::unique_ptr<char[]> bytes, std::size_t size);
  // The bytes of the reply at `path`, handed over once; null when there is none.
  GBytes* take(std::string_view path);

 private:
  std::uint64_t count_ = 0;
  std::string path_;
  GBytes* bytes_ = nullptr;
};

// The replies waiting on the default web context, which lives as long as the
// process.
PendingReplies& pending_replies();

// Serves the asset table under quorvane://app/, and the pending replies. The
// table must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetTable& assets);

// A content manager that carries the bridge script into the top frame at
// document start and routes the page's messages to `handler`, which must
// outlive it. A reply longer than `reply_capacity` bytes is never sent.
WebKitUserContentManager* new_bridge_content_manager(const CommandHandler& handler, std::size_t reply_capacity);

// Hands every state report of the page (a JSON text) to `listener`, which
// must outlive the manager.
using PageStateListener = std::function<void(std::string_view report)>;
void listen_to_page_state(WebKitUserContentManager* manager, const PageStateListener& listener);

// Keeps the web view on the app's own pages: other navigations, new windows and
// dropped files are refused.
void restrict_navigation(WebKitWebView* web_view);

// Answers the page's file chooser with a folder choice; `picker` must outlive the view.
void answer_file_choosers_with_folders(WebKitWebView* web_view, const FolderPicker& picker);

// The regular files directly in `folder`, following links, in name order.
std::vector<std::filesystem::path> folder_files(const std::filesystem::path& folder);

// Takes WebKitGTK's hidden key-translation widget out of the focus chain, so
// the keyboard focus never gets stuck outside the page (key_translator_focus.cpp).
void keep_key_translator_out_of_focus(WebKitWebView* web_view);

// The page's zoom: back to its actual size, or one step in or out.
enum class PageZoom { ActualSize, In, Out };
void zoom_page(WebKitWebView* web_view, PageZoom change);

// Control with the wheel over the page zooms it instead of scrolling.
void zoom_with_control_and_wheel(WebKitWebView* web_view);

// Creates the window described by `record` around `content`.
GtkWindow* new_window_from_record(GtkApplication* application, const WindowRecord& record, GtkWidget* content);

// Shows the window if its record says so, taking the focus if it says so.
void show_window_from_record(GtkWindow* window, const WindowRecord& record);

// Sizes `window` so that `content` gets `inner`, whatever else the window
// holds (a menu bar). Call when the window is complete, before it is shown.
void size_window_for_content(GtkWindow* window, GtkWidget* content, LogicalSize inner);

// Makes the embedded default window icon known to GTK under `icon_name`.
void install_default_window_icon(const char* icon_name);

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

// The application action behind an entry that acts on the page.
const char* page_action_name(PageAction action);

// Adds a disabled application action for each entry that acts on the page;
// `follow_page_state` enables them. Call from `install_application_menu`.
void install_page_actions(GtkApplication* application, ApplicationMenu& menu);

// Enables each page entry whose condition the page's state meets.
void follow_page_state(ApplicationMenu& menu, const PageState& state);

// Writes `text` to `path` whole or not at all: a temporary file in the same
// folder, then a rename. On failure nothing is left behind and the error is
// said in plain words.
Result<void> write_file_whole(const std::filesystem::path& path, std::string_view text);

// Tells the user, over `parent`, that something could not be done and why.
void show_failure(GtkWindow* parent, const std::string& what, const std::string& why);

}  // namespace quorvane::gtk
