#include "app/analytics_logs.hpp"

#include "app/folder_listing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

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

// Closes a file descriptor when it goes.
class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  [[nodiscard]] int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Appends the texts of `folder` and adds their bytes to `bytes`; stops once
// `bytes` is over `byte_limit`.
void collect_texts(const std::filesystem::path& folder, std::vector<std::string>& texts, std::size_t byte_limit,
                   std::size_t& bytes) {
  for (const std::filesystem::path& path : regular_files_in(folder)) {
    if (!is_analytics_file_name(path.filename().native())) continue;
    auto text = read_analytics_text(path, byte_limit);
    if (!text) continue;
    const std::size_t size = text->size();
    try {
      texts.push_back(std::move(*text));
    } catch (const std::bad_alloc&) {
      continue;  // no room left to keep it: skipped like a file that could not be read
    }
    bytes += size;
    if (bytes > byte_limit) return;
  }
}

}  // namespace

AnalyticsFolders system_analytics_folders() {
  const std::filesystem::path reports = "/Library/Logs/DiagnosticReports";
  return {reports, reports / "Retired"};
}

std::optional<std::string> read_analytics_text(const std::filesystem::path& path, std::size_t byte_limit) {
  // The listing saw a regular file, but the entry may have been swapped since
  // for a named pipe or a device, whose opening would wait for a writer with
  // the window frozen. So the file is opened without waiting, and what was
  // opened is checked on the descriptor itself.
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(status.st_size) > byte_limit) return std::nullopt;

  std::string text;
  try {
    text.reserve(static_cast<std::size_t>(status.st_size));
    // Read in blocks to the end, so that a file that grew since its size was
    // taken is still read whole; a block buffer spares filling the text with
    // zeros before it is read into.
    std::array<char, std::size_t{1} << 16> block;
    for (;;) {
      const ssize_t got = ::read(file.get(), block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      if (static_cast<std::size_t>(got) > byte_limit - text.size()) return std::nullopt;
      text.append(block.data(), static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // more than this process can hold: as unreadable as any other failed read
  } catch (const std::length_error&) {
    return std::nullopt;
  }
  if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  return text;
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

std::size_t collect_analytics_from_dir(const std::filesystem::path& folder, std::vector<std::string>& texts,
                                       std::size_t byte_limit) {
  std::size_t bytes = 0;
  collect_texts(folder, texts, byte_limit, bytes);
  return bytes;
}

Result<std::vector<std::string>> read_macos_analytics_logs(const AnalyticsFolders& folders, std::size_t byte_limit) {
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (const auto* folder : {&folders.reports, &folders.retired}) {
    collect_texts(*folder, texts, byte_limit, bytes);
    // Once the texts alone are longer than the limit, reading on could only
    // take memory for a reply that cannot be sent.
    if (bytes > byte_limit) return Error{std::string(analytics_logs_too_large_error)};
  }
  if (texts.empty()) return Error{std::string(no_analytics_logs_error)};
  return texts;
}

}  // namespace quorvane
