/*
 * Words the error for an unhandled command, such as "command x not found".
 */
#include "shell/shell.hpp"

namespace quorvane::shell {

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

}  // namespace quorvane::shell
