#pragma once

// A record of everything under the home folder, for tests that must show
// what a session leaves there.

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::testing {

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything under the home folder: each path (relative), with a file's
// content, or "/" for a folder.
using HomeTree = std::map<std::string, std::string>;

inline HomeTree home_tree() {
  HomeTree tree;
  const std::filesystem::path home(g_get_home_dir());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    const std::string relative = entry.path().lexically_relative(home).string();
    tree[relative] = entry.is_directory() ? "/" : file_text(entry.path());
  }
  return tree;
}

// The addresses a recently-used list holds, in order.
inline std::vector<std::string> recent_entries(const std::string& xbel) {
  static const std::regex bookmark("<bookmark href=\"([^\"]*)\"");
  std::vector<std::string> entries;
  for (auto match = std::sregex_iterator(xbel.begin(), xbel.end(), bookmark); match != std::sregex_iterator(); ++match) {
    entries.push_back((*match)[1]);
  }
  return entries;
}

}  // namespace quorvane::testing
