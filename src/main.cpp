/*
 * Creates the platform's shell and runs the product with it, reporting failures on standard error.
 */
#include <iostream>

#include "app/product.hpp"
#include "shell/shell.hpp"
#include "shell/startup.hpp"

int main() {
  const auto shell = quorvane::shell::make_platform_shell();
  return quorvane::run_application(*shell, quorvane::product_hooks(), std::cerr);
}
