#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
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

// Shown when the logs add up to more than the page can be sent in one reply.
// Open folder has no such limit: the page reads the chosen files itself.
inline constexpr std::string_view analytics_logs_too_large_error =
    "The Mac analytics logs are too large to load at once. "
    "Copy the Analytics files you need into a folder and load it with Open folder.";

// No limit on what is read.
inline constexpr std::size_t no_byte_limit = std::numeric_limits<std::size_t>::max();

// True for "analytics-" names with one of the analytics endings, compared on
// an ASCII-lower-cased copy. The name must be valid UTF-8.
bool is_analytics_file_name(std::string_view name);

// One file whole as UTF-8 text, or nothing when it cannot be read: not a
// regular file when opened (it is opened without waiting, so a named pipe
// swapped in after the listing cannot stall the caller), longer than
// `byte_limit`, too large to hold, a failed read, or not valid UTF-8.
std::optional<std::string> read_analytics_text(const std::filesystem::path& path,
                                               std::size_t byte_limit = no_byte_limit);

// Appends the text of every analytics file directly in `folder`, in listing
// order, and returns how many bytes it appended. Silent by design: anything
// that cannot be listed, followed, named, held or read as UTF-8 is skipped
// without a trace, and so is a file longer than `byte_limit`. Once the texts
// it appended add up to more than `byte_limit` it stops early.
std::size_t collect_analytics_from_dir(const std::filesystem::path& folder, std::vector<std::string>& texts,
                                       std::size_t byte_limit = no_byte_limit);

// The texts of the reports folder, then of its Retired folder; the error
// text for none when neither gave any, or the one for too large once the
// texts add up to more than `byte_limit`.
Result<std::vector<std::string>> read_macos_analytics_logs(const AnalyticsFolders& folders,
                                                           std::size_t byte_limit = no_byte_limit);

}  // namespace quorvane
