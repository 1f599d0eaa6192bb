#include <iostream>

#include "app/startup.hpp"
#include "shell/shell.hpp"

int main() {
  const auto shell = quorvane::shell::make_platform_shell();
  return quorvane::run_application(*shell, quorvane::product_hooks(), std::cerr);
}
