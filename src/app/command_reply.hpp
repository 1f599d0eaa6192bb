#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quorvane {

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

}  // namespace quorvane
