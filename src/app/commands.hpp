#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/analytics_logs.hpp"

namespace quorvane {

// True only in a build for macOS on 64-bit Arm; decided by the compiler, never
// by looking at the machine at run time.
#if defined(__APPLE__) && defined(__aarch64__)
inline constexpr bool is_arm64_macos_build = true;
#else
inline constexpr bool is_arm64_macos_build = false;
#endif

// What a handled command sends back to the page: on success the reply as JSON
// text; on failure the plain error text the page shows unchanged.
struct CommandReply {
  bool ok = true;
  std::string payload;

  // A reply of log texts can be hundreds of megabytes. Its payload keeps at
  // least this much spare capacity, so that a shell can put its envelope
  // around it in place instead of copying it whole.
  static constexpr std::size_t envelope_room = 64;

  static CommandReply success(std::string json) { return {true, std::move(json)}; }
  static CommandReply failure(std::string text) { return {false, std::move(text)}; }
};

using ReplySender = std::function<void(CommandReply)>;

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
