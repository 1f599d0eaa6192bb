/*
 * Implements the menu facility on the in-memory Menu model. standard_menu builds a fixed layout of
 * six submenus: the application submenu, File, Edit, View, Window and an empty Help. Each editing
 * operation walks a MenuPath down through submenus with entries_at, checks the position against
 * that list, and only then changes it. A bad path or position comes back as an Error naming the
 * position; nothing here throws for them. The About, Hide and Quit titles carry the name given at
 * construction, when there is one and it is not empty.
 */
#include "app/model_menu_facility.hpp"

#include <cstddef>
#include <variant>

namespace quorvane {
namespace {

// With no name, or an empty one, the bare word is returned, so an unnamed application gets "About"
// and not "About " with a trailing space.
std::string with_name(const char* word, const std::optional<std::string>& name) {
  if (!name || name->empty()) return word;
  return std::string(word) + " " + *name;
}

// The entries at `path`, walking down through submenus.
template <typename M>
auto entries_at(M& menu, const MenuPath& path) -> Result<decltype(&menu.entries)> {
  auto* entries = &menu.entries;
  for (const std::size_t position : path) {
    if (position >= entries->size()) {
      return Error{"the menu has no entry at position " + std::to_string(position)};
    }
    auto* submenu = std::get_if<Submenu>(&(*entries)[position].value);
    if (submenu == nullptr) return Error{"the entry at position " + std::to_string(position) + " is not a submenu"};
    entries = &submenu->entries;
  }
  return entries;
}

Error no_entry_at(std::size_t position, std::size_t count) {
  return Error{"there is no entry at position " + std::to_string(position) + " of " + std::to_string(count)};
}

}  // namespace

std::string standard_title(MenuRole role, const std::optional<std::string>& application_name) {
  switch (role) {
    case MenuRole::About: return with_name("About", application_name);
    case MenuRole::Services: return "Services";
    case MenuRole::Hide: return with_name("Hide", application_name);
    case MenuRole::HideOthers: return "Hide Others";
    case MenuRole::Quit: return with_name("Quit", application_name);
    case MenuRole::CloseWindow: return "Close Window";
    case MenuRole::Undo: return "Undo";
    case MenuRole::Redo: return "Redo";
    case MenuRole::Cut: return "Cut";
    case MenuRole::Copy: return "Copy";
    case MenuRole::Paste: return "Paste";
    case MenuRole::SelectAll: return "Select All";
    case MenuRole::ToggleFullScreen: return "Toggle Full Screen";
    case MenuRole::Minimize: return "Minimize";
    case MenuRole::Zoom: return "Zoom";
    case MenuRole::ActualSize: return "Actual Size";
    case MenuRole::ZoomIn: return "Zoom In";
    case MenuRole::ZoomOut: return "Zoom Out";
    case MenuRole::Separator: return "";
  }
  return "";
}

ModelMenuFacility::ModelMenuFacility(std::optional<std::string> application_name)
    : application_name_(std::move(application_name)) {}

Result<Menu> ModelMenuFacility::standard_menu() {
  // Every entry built this way has no About metadata; only the About entry below carries it.
  const auto entry = [this](MenuRole role) {
    return MenuEntry{PredefinedEntry{.role = role, .title = standard_title(role, application_name_)}};
  };
  const auto submenu = [](std::string title, std::vector<MenuEntry> entries) {
    return MenuEntry{Submenu{.title = std::move(title), .entries = std::move(entries)}};
  };
  using enum MenuRole;
  // The application submenu is titled with the name the platform reports; with
  // none it stays untitled until the application names it.
  const std::string application_title = application_name_.value_or("");
  // The About entry's metadata names only the application and may hold no name. Close Window
  // appears under both File and Window.
  return Menu{{
      submenu(application_title, {MenuEntry{PredefinedEntry{.role = About,
                                                            .title = standard_title(About, application_name_),
                                                            .about = AboutMetadata{.name = application_name_}}},
                                  entry(Separator), entry(Services), entry(Separator), entry(Hide),
                                  entry(HideOthers), entry(Separator), entry(Quit)}),
      submenu("File", {entry(CloseWindow)}),
      submenu("Edit", {entry(Undo), entry(Redo), entry(Separator), entry(Cut), entry(Copy), entry(Paste),
                       entry(SelectAll)}),
      submenu("View", {entry(ToggleFullScreen), entry(Separator), entry(ActualSize), entry(ZoomIn), entry(ZoomOut)}),
      submenu("Window", {entry(Minimize), entry(Zoom), entry(Separator), entry(CloseWindow)}),
      submenu("Help", {}),
  }};
}

Result<std::vector<MenuEntryKind>> ModelMenuFacility::list_entries(const Menu& menu, const MenuPath& where) {
  auto entries = entries_at(menu, where);
  if (!entries) return entries.error();
  std::vector<MenuEntryKind> kinds;
  for (const auto& entry : *entries.value()) kinds.push_back(kind_of(entry));
  return kinds;
}

Result<void> ModelMenuFacility::set_submenu_title(Menu& menu, const MenuPath& submenu, std::string title) {
  // An empty path is the top level, which is a plain list and not a Submenu entry with a title.
  if (submenu.empty()) return Error{"the menu itself has no title"};
  auto entries = entries_at(menu, submenu);
  if (!entries) return entries.error();
  // The path walked down into the submenu, so its parent entry is a submenu.
  MenuPath parent(submenu.begin(), submenu.end() - 1);
  auto& holder = (*entries_at(menu, parent).value())[submenu.back()];
  std::get<Submenu>(holder.value).title = std::move(title);
  return {};
}

Result<void> ModelMenuFacility::remove_entry(Menu& menu, const MenuPath& where, std::size_t position) {
  auto entries = entries_at(menu, where);
  if (!entries) return entries.error();
  auto& list = *entries.value();
  // The position must name an existing entry; erasing moves every later entry up by one.
  if (position >= list.size()) return no_entry_at(position, list.size());
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
  return {};
}

// Never fails; the title and metadata are stored as given, with no check against the application
// name.
Result<MenuEntry> ModelMenuFacility::new_about_entry(std::string title, AboutMetadata metadata) {
  return MenuEntry{PredefinedEntry{.role = MenuRole::About, .title = std::move(title), .about = std::move(metadata)}};
}

Result<void> ModelMenuFacility::insert_entry(Menu& menu, const MenuPath& where, std::size_t position,
                                             MenuEntry entry) {
  auto entries = entries_at(menu, where);
  if (!entries) return entries.error();
  auto& list = *entries.value();
  // Insertion accepts a position equal to the size, which appends: in a list of 3 entries,
  // position 3 is allowed and 4 is rejected.
  if (position > list.size()) {
    return Error{"cannot insert at position " + std::to_string(position) + " of " + std::to_string(list.size())};
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
  return {};
}

Result<void> ModelMenuFacility::set_predefined_title(Menu& menu, const MenuPath& where, std::size_t position,
                                                     std::string title) {
  auto entries = entries_at(menu, where);
  if (!entries) return entries.error();
  auto& list = *entries.value();
  if (position >= list.size()) return no_entry_at(position, list.size());
  // Only predefined entries can be retitled here; items, check and icon items, submenus and page
  // entries are rejected with an error, and the role and any metadata stay as they were.
  auto* predefined = std::get_if<PredefinedEntry>(&list[position].value);
  if (predefined == nullptr) return Error{"the entry at position " + std::to_string(position) + " is not predefined"};
  predefined->title = std::move(title);
  return {};
}

}  // namespace quorvane
