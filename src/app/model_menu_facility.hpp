#pragma once

#include <optional>
#include <string>

#include "app/menu_facility.hpp"

namespace quorvane {

// The title a predefined entry gets when none is given. About, Hide and Quit
// carry the name the platform reports for the running program, or stand alone
// when it reports none.
std::string standard_title(MenuRole role, const std::optional<std::string>& application_name);

// A menu facility over the menu model alone, for platforms whose toolkit has no
// standard application menu: it lays out the one a Mac gives a desktop
// application, and the backend turns the model into native menus.
class ModelMenuFacility final : public MenuFacility {
 public:
  explicit ModelMenuFacility(std::optional<std::string> application_name = std::nullopt);

  Result<Menu> standard_menu() override;
  Result<std::vector<MenuEntryKind>> list_entries(const Menu& menu, const MenuPath& where) override;
  Result<void> set_submenu_title(Menu& menu, const MenuPath& submenu, std::string title) override;
  Result<void> remove_entry(Menu& menu, const MenuPath& where, std::size_t position) override;
  Result<MenuEntry> new_about_entry(std::string title, AboutMetadata metadata) override;
  Result<void> insert_entry(Menu& menu, const MenuPath& where, std::size_t position, MenuEntry entry) override;
  Result<void> set_predefined_title(Menu& menu, const MenuPath& where, std::size_t position,
                                    std::string title) override;

 private:
  std::optional<std::string> application_name_;
};

}  // namespace quorvane
