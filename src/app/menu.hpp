#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvane {

// The roles of the entries the platform predefines. A role fixes what the entry
// does and its key equivalent; only its title may change.
enum class MenuRole {
  About,
  Services,
  Hide,
  HideOthers,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
  // The page's own zoom, which every web-view application on Linux offers:
  // back to its actual size, one step larger, one step smaller. (Zoom above
  // is the window's.)
  ActualSize,
  ZoomIn,
  ZoomOut,
  Separator,
};

// A key equivalent written the way the menu shows it on a Mac: Command, Option,
// Control and Shift held with one key. Backends translate it to their own
// convention.
struct KeyEquivalent {
  bool command = false;
  bool option = false;
  bool control = false;
  bool shift = false;
  char key = 0;  // lower case

  bool operator==(const KeyEquivalent&) const = default;
};

// The key equivalent that comes with a role, if any.
std::optional<KeyEquivalent> key_equivalent(MenuRole role);

// What an About entry shows in the platform's About panel. Every field is
// optional: the panel shows only what is present.
struct AboutMetadata {
  std::optional<std::string> name{};
  std::optional<std::string> version{};
  std::optional<std::string> short_version{};
  std::vector<std::string> authors{};
  std::optional<std::string> comments{};
  std::optional<std::string> copyright{};
  std::optional<std::string> license{};
  std::optional<std::string> website{};
  std::optional<std::string> website_label{};
  std::optional<std::string> credits{};
  std::optional<std::vector<std::uint8_t>> icon_png{};

  bool operator==(const AboutMetadata&) const = default;
};

// An entry whose action the platform provides.
struct PredefinedEntry {
  MenuRole role = MenuRole::Separator;
  std::string title{};
  std::optional<AboutMetadata> about{};  // only an About entry carries it

  bool operator==(const PredefinedEntry&) const = default;
};

// Entries of the application's own, reported to the menu-event listener by id.
struct MenuItem {
  std::string id{};
  std::string title{};

  bool operator==(const MenuItem&) const = default;
};

struct CheckItem {
  std::string id{};
  std::string title{};
  bool checked = false;

  bool operator==(const CheckItem&) const = default;
};

struct IconItem {
  std::string id{};
  std::string title{};
  std::vector<std::uint8_t> icon_png{};

  bool operator==(const IconItem&) const = default;
};

// What an entry of the page's own does: the shell performs it on the page.
enum class PageAction { OpenFolder, ExportHistoryCsv, Print };

// When an entry of the page's own can be chosen, after what the page reports
// of itself.
enum class EnabledWhen {
  FolderCanOpen,   // the page's "Open folder" button is enabled
  DashboardShown,  // a dashboard is on show
};

// An entry that acts on the page, with its key equivalent; it is enabled only
// while the page's state allows it.
struct PageEntry {
  PageAction action = PageAction::Print;
  std::string title{};
  std::optional<KeyEquivalent> key{};
  EnabledWhen enabled_when = EnabledWhen::DashboardShown;

  bool operator==(const PageEntry&) const = default;
};

struct MenuEntry;

struct Submenu {
  std::string title{};
  std::vector<MenuEntry> entries{};

  bool operator==(const Submenu&) const = default;
};

struct MenuEntry {
  std::variant<MenuItem, Submenu, PredefinedEntry, CheckItem, IconItem, PageEntry> value;

  bool operator==(const MenuEntry&) const = default;
};

// The kind of an entry, as the menu facility lists it.
enum class MenuEntryKind { Item, Submenu, Predefined, Check, Icon, Page };

MenuEntryKind kind_of(const MenuEntry& entry);

// The application menu: its top-level entries, normally one submenu each.
struct Menu {
  std::vector<MenuEntry> entries{};

  bool operator==(const Menu&) const = default;
};

}  // namespace quorvane
