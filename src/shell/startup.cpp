/*
 * Hands the hooks to the shell, runs it with the product's configuration, and turns a failed
 * start-up into one diagnostic line and exit status 101.
 */
#include "shell/startup.hpp"

#include "app/product.hpp"

namespace quorvane {

int run_application(shell::Shell& shell, AppHooks hooks, std::ostream& diagnostics) {
  shell.on_menu(std::move(hooks.build_menu));
  shell.on_menu_event(std::move(hooks.on_menu_event));
  shell.on_command(std::move(hooks.dispatch_command));
  const auto run = shell.run(product_config());
  if (!run) {
    diagnostics << "error while running " << app_identity.product_name << ": " << run.error().description << '\n';
    return 101;
  }
  return 0;
}

}  // namespace quorvane
