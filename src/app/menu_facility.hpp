#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/menu.hpp"
#include "app/result.hpp"

namespace quorvane {

// Where a list of entries lives: the menu's top level (no positions), or a
// submenu reached through the positions of the submenus on the way down.
using MenuPath = std::vector<std::size_t>;

// The platform's menu facility, as the menu builder uses it. Every operation
// can fail; a failure is reported, never thrown.
class MenuFacility {
 public:
  virtual ~MenuFacility() = default;

  // The menu the platform gives a desktop application.
  virtual Result<Menu> standard_menu() = 0;

  // The kinds of the entries at `where`, in order.
  virtual Result<std::vector<MenuEntryKind>> list_entries(const Menu& menu, const MenuPath& where) = 0;

  virtual Result<void> set_submenu_title(Menu& menu, const MenuPath& submenu, std::string title) = 0;

  virtual Result<void> remove_entry(Menu& menu, const MenuPath& where, std::size_t position) = 0;

  // A predefined About entry that opens the About panel with `metadata`.
  virtual Result<MenuEntry> new_about_entry(std::string title, AboutMetadata metadata) = 0;

  virtual Result<void> insert_entry(Menu& menu, const MenuPath& where, std::size_t position, MenuEntry entry) = 0;

  // Retitles the predefined entry at `position`; its role and key stay.
  virtual Result<void> set_predefined_title(Menu& menu, const MenuPath& where, std::size_t position,
                                            std::string title) = 0;
};

}  // namespace quorvane
