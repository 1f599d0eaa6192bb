#pragma once

#include <filesystem>
#include <vector>

namespace quorvane {

// The regular files directly in `folder`, in the order the listing yields
// them. Links are followed: a link to a regular file counts, a link to a
// folder or a dangling one does not. Nothing here fails: a folder that cannot
// be listed has no files, and an entry whose status cannot be read is left out.
std::vector<std::filesystem::path> regular_files_in(const std::filesystem::path& folder);

}  // namespace quorvane
