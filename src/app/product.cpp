/*
 * Assembles the product's hooks and the configuration the shell runs with. It draws on the
 * application menu builder, a command dispatcher over the system's analytics folders, the app
 * identity, the main window record and the page assets.
 */
#include "app/product.hpp"

#include "app/analytics_logs.hpp"
#include "app/commands.hpp"
#include "app/menu_builder.hpp"

namespace quorvane {

AppHooks product_hooks() {
  return {
      .build_menu = application_menu_builder(),
      .on_menu_event = [](const AppHandle&, const MenuEvent&) {},
      .dispatch_command = CommandDispatcher(system_analytics_folders()),
  };
}

ShellConfig product_config() {
  return {
      .identity = app_identity,
      .main_window = main_window_record,
      .assets = &page_assets(),
      .default_window_icon_png = default_window_icon_png(),
      .packaging = {},
  };
}

}  // namespace quorvane
