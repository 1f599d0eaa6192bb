/*
 * Builds the product's application menu. It takes a facility's standard menu, renames its first
 * submenu and that submenu's About, Hide and Quit entries after the product, and then adds the
 * page's own entries. Every facility call is checked, and the first error is returned at once, so
 * later steps are left undone. The fixed positions follow the model layout: About, Separator,
 * Services, Separator, Hide, Hide Others, Separator, Quit.
 */
#include "app/menu_builder.hpp"

#include <string>

#include "app/model_menu_facility.hpp"
#include "app/page_entries.hpp"

namespace quorvane {
namespace {

// Where the standard application submenu keeps the entries that are renamed.
constexpr std::size_t about_position = 0;
// About is replaced at its own position, so the entry count is unchanged and Hide stays at 4 and
// Quit at 7 after the replacement.
constexpr std::size_t hide_position = 4;
constexpr std::size_t quit_position = 7;

}  // namespace

AboutMetadata about_metadata(const AppHandle& app) {
  return {
      .name = std::string(app.product_name),
      .version = std::string(app.package_version),
      .copyright = app.packaging.copyright,
      .icon_png = std::vector<std::uint8_t>(app.default_window_icon_png.begin(), app.default_window_icon_png.end()),
  };
}

Result<Menu> build_application_menu(MenuFacility& facility, const AppHandle& app) {
  auto standard = facility.standard_menu();
  if (!standard) return standard.error();
  Menu menu = std::move(standard).value();

  const auto top_level = facility.list_entries(menu, {});
  if (!top_level) return top_level.error();
  // With no top-level entries, or a first entry that is not a submenu, there is no application
  // submenu to rename, and the menu is returned as the facility gave it.
  if (top_level.value().empty() || top_level.value().front() != MenuEntryKind::Submenu) return menu;

  const MenuPath application_submenu{0};
  const std::string name(app.product_name);
  if (auto titled = facility.set_submenu_title(menu, application_submenu, name); !titled) return titled.error();

  // The facility offers no way to change an existing entry's metadata, so the About entry is
  // removed and a new one is inserted at the same position.
  if (auto removed = facility.remove_entry(menu, application_submenu, about_position); !removed) {
    return removed.error();
  }
  auto about = facility.new_about_entry("About " + name, about_metadata(app));
  if (!about) return about.error();
  if (auto inserted = facility.insert_entry(menu, application_submenu, about_position, std::move(about).value());
      !inserted) {
    return inserted.error();
  }

  const auto entries = facility.list_entries(menu, application_submenu);
  if (!entries) return entries.error();
  // Hide and Quit are retitled only when a predefined entry sits at the expected position; a
  // shorter or different layout leaves them as they are instead of failing.
  const auto is_predefined_at = [&](std::size_t position) {
    return entries.value().size() > position && entries.value()[position] == MenuEntryKind::Predefined;
  };
  if (is_predefined_at(hide_position)) {
    if (auto retitled = facility.set_predefined_title(menu, application_submenu, hide_position, "Hide " + name);
        !retitled) {
      return retitled.error();
    }
  }
  if (is_predefined_at(quit_position)) {
    if (auto retitled = facility.set_predefined_title(menu, application_submenu, quit_position, "Quit " + name);
        !retitled) {
      return retitled.error();
    }
  }
  return menu;
}

MenuBuilder application_menu_builder() {
  return [](const AppHandle& app) {
    // Every backend installs the menu from the model, so the model facility
    // serves them all. It needs no name for the program: the builder puts the
    // product's name on every entry that would show one.
    ModelMenuFacility facility;
    auto menu = build_application_menu(facility, app);
    if (!menu) return menu;
    // The page entries are added only after the application submenu has been renamed; an error
    // from either step becomes the hook's result.
    if (auto added = add_page_entries(facility, menu.value()); !added) return Result<Menu>(added.error());
    return menu;
  };
}

}  // namespace quorvane
