#pragma once

#include "app/hooks.hpp"

namespace quorvane {

// What makes this program Quorvane: its own hooks and configuration, which
// start-up (shell/startup.hpp) hands to the shell.

// The hooks of the product: the application menu, a listener that ignores
// every menu event, and the command dispatcher over the Mac's own folders.
AppHooks product_hooks();

// The configuration the shell runs with: identity, main window, assets, icon.
ShellConfig product_config();

}  // namespace quorvane
