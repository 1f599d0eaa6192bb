#pragma once

#include <string>
#include <vector>

namespace quorvane {

// The application menu as the shell installs it. Filled out with the menu
// builder; until then a menu is a list of top-level titles.
struct Menu {
  std::vector<std::string> titles;
};

}  // namespace quorvane
