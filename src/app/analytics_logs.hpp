#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"

namespace quorvane {

// The folders a Mac keeps its analytics logs in: the diagnostic reports folder
// and its Retired sub-folder. Tests point these at folders of their own.
struct AnalyticsFolders {
  std::filesystem::path reports;
  std::filesystem::path retired;
};

// The Mac's own folders: /Library/Logs/DiagnosticReports and its Retired folder.
AnalyticsFolders system_analytics_folders();

// Shown word for word when no log text could be collected. It names only the
// main folder, although both are searched.
inline constexpr std::string_view no_analytics_logs_error =
    "No Apple Analytics logs found in /Library/Logs/DiagnosticReports. "
    "Make sure Share Mac Analytics is enabled in System Settings.";

// True for "analytics-" names with one of the analytics endings, compared on
// an ASCII-lower-cased copy. The name must be valid UTF-8.
bool is_analytics_file_name(std::string_view name);

// Appends the text of every analytics file directly in `folder`, in listing
// order. Silent by design: anything that cannot be listed, followed, named or
// read as UTF-8 is skipped without a trace.
void collect_analytics_from_dir(const std::filesystem::path& folder, std::vector<std::string>& texts);

// The texts of the reports folder, then of its Retired folder; or the error
// text above when neither gave any.
Result<std::vector<std::string>> read_macos_analytics_logs(const AnalyticsFolders& folders);

}  // namespace quorvane
