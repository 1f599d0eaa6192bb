#pragma once

#include <ostream>

#include "app/hooks.hpp"
#include "shell/shell.hpp"

namespace quorvane {

// Start-up: registers the hooks on `shell` and runs it with the product's
// configuration. Returns the process's exit status: 0 when the run ends
// normally, 101 after a start-up failure, which is described on `diagnostics`.
int run_application(shell::Shell& shell, AppHooks hooks, std::ostream& diagnostics);

}  // namespace quorvane
