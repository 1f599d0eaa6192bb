#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/analytics_logs.hpp"
#include "app/command_reply.hpp"

namespace quorvane {

// True only in a build for macOS on 64-bit Arm; decided by the compiler, never
// by looking at the machine at run time.
#if defined(__APPLE__) && defined(__aarch64__)
inline constexpr bool is_arm64_macos_build = true;
#else
inline constexpr bool is_arm64_macos_build = false;
#endif

// Answers the page's commands. Returns false, without replying, for a name it
// does not know; the shell then rejects the page's call itself.
class CommandDispatcher {
 public:
  explicit CommandDispatcher(AnalyticsFolders folders) : folders_(std::move(folders)) {}

  bool operator()(std::string_view name, const ReplySender& reply) const;

 private:
  AnalyticsFolders folders_;
};

}  // namespace quorvane
