#pragma once

// The scenario a probe (one process per scenario) is told to run, as its one
// command-line argument.

#include <cstddef>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::testing {

// The scenario named on `program`'s command line, if it is one of `known`.
// Otherwise says on the standard error stream how the probe is run, or that
// the scenario is unknown, and gives nothing: the probe then ends with
// status 2.
inline std::optional<std::string> scenario_argument(int argc, char** argv, std::string_view program,
                                                    std::initializer_list<std::string_view> known) {
  if (argc != 2) {
    std::cerr << "usage: " << program << ' ';
    std::size_t index = 0;
    for (const std::string_view name : known) std::cerr << (index++ == 0 ? "" : "|") << name;
    std::cerr << '\n';
    return std::nullopt;
  }
  const std::string scenario = argv[1];
  for (const std::string_view name : known) {
    if (name == scenario) return scenario;
  }
  std::cerr << "unknown scenario " << scenario << '\n';
  return std::nullopt;
}

}  // namespace quorvane::testing
