#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane {

// The texts as one JSON array of strings, written straight into one buffer of
// its exact size with `spare_capacity` bytes of room after it. Every character
// outside ASCII is written as a \u escape, so the result is plain ASCII. Each
// text is let go as soon as it is written. The texts must be valid UTF-8; a
// byte that does not start a whole sequence stands for U+FFFD.
std::string json_text_array(std::vector<std::string> texts, std::size_t spare_capacity = 0);

}  // namespace quorvane
