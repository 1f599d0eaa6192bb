#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quorvane {

// What a handled command sends back to the page: on success the reply as JSON
// text; on failure the plain error text the page shows unchanged. A reply of
// log texts can be hundreds of megabytes, so its bytes live in a buffer that a
// shell can take over whole instead of copying it.
class CommandReply {
 public:
  static CommandReply success(std::string_view json) { return {true, json}; }
  static CommandReply success(std::unique_ptr<char[]> json, std::size_t size) {
    return {true, std::move(json), size};
  }
  static CommandReply failure(std::string_view text) { return {false, text}; }

  [[nodiscard]] bool ok() const { return ok_; }
  // The JSON on success, the error text on failure.
  [[nodiscard]] std::string_view text() const { return {bytes_.get(), size_}; }
  // Takes the bytes out of the reply, which is left empty.
  std::unique_ptr<char[]> release_bytes() {
    size_ = 0;
    return std::move(bytes_);
  }

 private:
  CommandReply(bool ok, std::string_view text) : ok_(ok), bytes_(new char[text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  CommandReply(bool ok, std::unique_ptr<char[]> bytes, std::size_t size)
      : ok_(ok), bytes_(std::move(bytes)), size_(size) {}

  bool ok_;
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

// The means to reply to one command: sends the reply, and tells how long a
// reply the shell can carry to the page, so that a command can answer with an
// error text instead of building a reply that could never arrive.
class ReplySender {
 public:
  static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

  template <typename Send>
    requires std::is_invocable_v<Send&, CommandReply>
  ReplySender(Send send, std::size_t capacity = unlimited) : send_(std::move(send)), capacity_(capacity) {}

  void operator()(CommandReply reply) const { send_(std::move(reply)); }
  // The most bytes of reply text the shell carries.
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  std::function<void(CommandReply)> send_;
  std::size_t capacity_;
};

}  // namespace quorvane
