#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "app/menu_facility.hpp"

namespace quorvane {

// What the page reports of itself, for the entries that act on it. Until the
// page has said anything, nothing is allowed.
struct PageState {
  bool dashboard_shown = false;
  bool folder_can_open = false;

  bool operator==(const PageState&) const = default;
};

// Whether the page's state lets an entry be chosen.
bool allows(const PageState& state, EnabledWhen condition);

// The page's report, a JSON object {"dashboardShown": bool, "folderCanOpen":
// bool}; nothing when it is not one.
std::optional<PageState> page_state_from_json(std::string_view text);

// The File menu's entries that act on the page, in order: "Open Folder…"
// (Ctrl+O), "Export History as CSV…" and "Print…" (Ctrl+P), then a separator
// before the menu's own entries.
std::vector<MenuEntry> page_entries();

// Puts `page_entries` at the top of the menu's "File" submenu; a menu without
// one is left as it is. The first failure of the facility ends it.
Result<void> add_page_entries(MenuFacility& facility, Menu& menu);

}  // namespace quorvane
