/*
 * Reads the page's JSON report into a PageState, decides from that state whether an entry acting
 * on the page may be chosen, and builds those entries for the File menu. add_page_entries inserts
 * them through a MenuFacility in the order page_entries gives, so the separator always follows the
 * page's own entries.
 */
#include "app/page_entries.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace quorvane {

// An EnabledWhen value outside the cases below falls through to false, so an unknown condition
// leaves the entry disabled.
bool allows(const PageState& state, EnabledWhen condition) {
  switch (condition) {
    case EnabledWhen::FolderCanOpen: return state.folder_can_open;
    case EnabledWhen::DashboardShown: return state.dashboard_shown;
  }
  return false;
}

std::optional<PageState> page_state_from_json(std::string_view text) {
  // With exceptions turned off, malformed text parses to a discarded value, which is not an
  // object, so bad input gives nothing instead of throwing.
  const auto report = nlohmann::json::parse(text, nullptr, false);
  if (!report.is_object()) return std::nullopt;
  const auto flag = [&](const char* name) -> std::optional<bool> {
    const auto found = report.find(name);
    // A key that is missing or not a boolean, such as "dashboardShown": 1, gives nothing here.
    if (found == report.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
  };
  const auto dashboard_shown = flag("dashboardShown");
  const auto folder_can_open = flag("folderCanOpen");
  // Both flags must be present, so a report with only one of them is rejected whole.
  if (!dashboard_shown || !folder_can_open) return std::nullopt;
  return PageState{.dashboard_shown = *dashboard_shown, .folder_can_open = *folder_can_open};
}

std::vector<MenuEntry> page_entries() {
  constexpr auto command = [](char key) { return KeyEquivalent{.command = true, .key = key}; };
  return {
      MenuEntry{PageEntry{.action = PageAction::OpenFolder,
                          .title = "Open Folder\u2026",
                          .key = command('o'),
                          .enabled_when = EnabledWhen::FolderCanOpen}},
      MenuEntry{PageEntry{.action = PageAction::ExportHistoryCsv,
                          .title = "Export History as CSV\u2026",
                          .enabled_when = EnabledWhen::DashboardShown}},
      MenuEntry{PageEntry{.action = PageAction::Print,
                          .title = "Print\u2026",
                          .key = command('p'),
                          .enabled_when = EnabledWhen::DashboardShown}},
      MenuEntry{PredefinedEntry{.role = MenuRole::Separator}},
  };
}

Result<void> add_page_entries(MenuFacility& facility, Menu& menu) {
  // Only the first top-level submenu titled "File" gets the entries; nested submenus are not
  // searched.
  for (std::size_t position = 0; position < menu.entries.size(); ++position) {
    const auto* submenu = std::get_if<Submenu>(&menu.entries[position].value);
    if (submenu == nullptr || submenu->title != "File") continue;
    // The insert position counts up from 0, so the four entries land at positions 0 to 3 ahead of
    // the submenu's existing entries.
    std::size_t at = 0;
    for (auto& entry : page_entries()) {
      // The path {position} names the File submenu. Entries inserted before a failure stay in the
      // menu.
      if (auto inserted = facility.insert_entry(menu, {position}, at++, std::move(entry)); !inserted) {
        return inserted.error();
      }
    }
    return {};
  }
  return {};
}

}  // namespace quorvane
