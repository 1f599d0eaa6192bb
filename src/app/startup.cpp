/*
 * Builds the product's hooks and shell configuration, registers the hooks on a shell and runs it.
 * The Result of the run becomes the process exit status, and any failure is written to a
 * diagnostics stream.
 */
#include "app/startup.hpp"

#include "app/analytics_logs.hpp"
#include "app/commands.hpp"
#include "app/menu_builder.hpp"

namespace quorvane {

AppHooks product_hooks() {
  return {
      .build_menu = application_menu_builder(),
      .on_menu_event = [](const shell::AppHandle&, const shell::MenuEvent&) {},
      .dispatch_command = CommandDispatcher(system_analytics_folders()),
  };
}

shell::ShellConfig product_config() {
  return {
      .identity = app_identity,
      .main_window = main_window_record,
      .assets = &page_assets(),
      .default_window_icon_png = default_window_icon_png(),
      .packaging = {},
  };
}

int run_application(shell::Shell& shell, AppHooks hooks, std::ostream& diagnostics) {
  // All three hooks are registered before run, and each is moved out of hooks.
  shell.on_menu(std::move(hooks.build_menu));
  shell.on_menu_event(std::move(hooks.on_menu_event));
  shell.on_command(std::move(hooks.dispatch_command));
  const auto run = shell.run(product_config());
  // A failed run writes one line naming the product and the error's description, then returns 101.
  // Otherwise the status is 0.
  if (!run) {
    diagnostics << "error while running " << app_identity.product_name << ": " << run.error().description << '\n';
    return 101;
  }
  return 0;
}

}  // namespace quorvane
