/*
 * Lists the regular files directly in a folder using error codes instead of exceptions, so a
 * listing that fails or an entry whose status cannot be read shortens the result instead of
 * failing the call.
 */
#include "app/folder_listing.hpp"

#include <system_error>

namespace quorvane {

std::vector<std::filesystem::path> regular_files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return files;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;  // the listing itself failed; nothing further can be listed
    std::filesystem::path path = folder / entries->path().filename();
    std::error_code status_error;
    // Uses status, not the entry's own type, so links are followed: a link to a regular file
    // counts, and a dangling link fails here and is skipped.
    const auto status = std::filesystem::status(path, status_error);
    if (!status_error && std::filesystem::is_regular_file(status)) files.push_back(std::move(path));
  }
  return files;
}

}  // namespace quorvane
