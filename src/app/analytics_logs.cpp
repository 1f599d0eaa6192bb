#include "app/analytics_logs.hpp"

#include "app/folder_listing.hpp"

#include <fstream>
#include <optional>
#include <system_error>

#include <utf8.h>

namespace quorvane {
namespace {

constexpr std::string_view name_prefix = "analytics-";
constexpr std::string_view accepted_endings[] = {".core_analytics", ".log", ".ips", ".ips.ca.synced"};

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::optional<std::string> read_utf8_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // One read into a string of the file's size; a file that grows meanwhile
  // is read on to its end in blocks, so it is always read whole.
  std::string text;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::size_t filled = 0;
  std::size_t want = error ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1;
  while (file) {
    text.resize(filled + want);
    file.read(text.data() + filled, static_cast<std::streamsize>(want));
    filled += static_cast<std::size_t>(file.gcount());
    want = std::size_t{1} << 16;
  }
  if (file.bad()) return std::nullopt;
  text.resize(filled);
  if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  return text;
}

}  // namespace

AnalyticsFolders system_analytics_folders() {
  const std::filesystem::path reports = "/Library/Logs/DiagnosticReports";
  return {reports, reports / "Retired"};
}

bool is_analytics_file_name(std::string_view name) {
  if (!utf8::is_valid(name.begin(), name.end())) return false;
  const std::string lowered = ascii_lower(name);
  if (!lowered.starts_with(name_prefix)) return false;
  for (const std::string_view ending : accepted_endings) {
    if (lowered.ends_with(ending)) return true;
  }
  return false;
}

void collect_analytics_from_dir(const std::filesystem::path& folder, std::vector<std::string>& texts) {
  for (const std::filesystem::path& path : regular_files_in(folder)) {
    if (!is_analytics_file_name(path.filename().native())) continue;
    if (auto text = read_utf8_text(path)) texts.push_back(std::move(*text));
  }
}

Result<std::vector<std::string>> read_macos_analytics_logs(const AnalyticsFolders& folders) {
  std::vector<std::string> texts;
  collect_analytics_from_dir(folders.reports, texts);
  collect_analytics_from_dir(folders.retired, texts);
  if (texts.empty()) return Error{std::string(no_analytics_logs_error)};
  return texts;
}

}  // namespace quorvane
