#pragma once

#include "app/hooks.hpp"
#include "app/menu_facility.hpp"

namespace quorvane {

// What the About panel shows for this application: its name, version and
// window icon, and a copyright line only when the packaging configures one.
AboutMetadata about_metadata(const AppHandle& app);

// Takes the facility's standard menu and makes its application submenu carry
// the product's name, whatever name the program runs under: the submenu's
// title, its About entry (which opens the About panel with `about_metadata`),
// and its Hide and Quit entries. Nothing else changes. The first failure of the
// facility ends the build with that error.
Result<Menu> build_application_menu(MenuFacility& facility, const AppHandle& app);

// The menu hook the product registers on its shell.
MenuBuilder application_menu_builder();

}  // namespace quorvane
