#pragma once

#include <ostream>

#include "shell/shell.hpp"

namespace quorvane {

// The three hooks Quorvane registers on its shell.
struct AppHooks {
  shell::MenuBuilder build_menu;
  shell::MenuEventListener on_menu_event;
  shell::CommandHandler dispatch_command;
};

// The hooks of the product: the application menu, a listener that ignores
// every menu event, and the command dispatcher over the Mac's own folders.
AppHooks product_hooks();

// The configuration the shell runs with: identity, main window, assets, icon.
shell::ShellConfig product_config();

// Registers the hooks and runs the shell. Returns the process's exit status:
// 0 when the run ends normally, 101 after a start-up failure, which is
// described on `diagnostics`.
int run_application(shell::Shell& shell, AppHooks hooks, std::ostream& diagnostics);

}  // namespace quorvane
