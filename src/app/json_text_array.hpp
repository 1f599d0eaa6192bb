#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// JSON text in a buffer of its exact size.
struct JsonText {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;

  [[nodiscard]] std::string_view view() const { return {bytes.get(), size}; }
};

// The texts as one JSON array of strings, written straight into one buffer of
// its exact size; nothing when the array would be longer than `max_size`,
// which is known before anything is written. Every character outside ASCII is
// written as a \u escape, so the result is plain ASCII. Each text is let go as
// soon as it is written. The texts must be valid UTF-8; a byte that does not
// start a whole sequence stands for U+FFFD.
std::optional<JsonText> json_text_array(std::vector<std::string> texts,
                                        std::size_t max_size = std::numeric_limits<std::size_t>::max());

}  // namespace quorvane
