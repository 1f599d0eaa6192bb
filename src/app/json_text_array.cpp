#include "app/json_text_array.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {
namespace {

// The texts of a Mac load can add up to hundreds of megabytes, and on its way
// to the page the reply is copied several times by the web engine. So the
// JSON array is written straight into one buffer of its exact size, each text
// escaped once, with no intermediate JSON value. Every character outside ASCII
// is written as a \u escape: the reply is then plain ASCII, which web engines
// keep as a one-byte string, where a single other character would make the
// whole reply a two-byte string of twice the size at every copy.

// The escape of each ASCII character; empty for one written as it is.
constexpr std::array<std::string_view, 128> ascii_escapes = [] {
  std::array<std::string_view, 128> escapes{};
  constexpr std::string_view controls[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  for (std::size_t c = 0; c < 32; ++c) escapes[c] = controls[c];
  escapes['"'] = "\\\"";
  escapes['\\'] = "\\\\";
  return escapes;
}();

// One character outside ASCII: its code point and how many bytes it takes.
// The collected texts are valid UTF-8; a byte that does not start a whole
// sequence all the same stands for U+FFFD on its own, so that sizing and
// writing always agree.
struct Decoded {
  std::uint32_t code_point;
  std::size_t length;
};

Decoded decode_multibyte(const unsigned char* at, const unsigned char* end) {
  const unsigned char lead = *at;
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
  } else {
    return {0xFFFD, 1};
  }
  if (static_cast<std::size_t>(end - at) < length) return {0xFFFD, 1};
  for (std::size_t index = 1; index < length; ++index) {
    if ((at[index] & 0xC0u) != 0x80u) return {0xFFFD, 1};
    code_point = (code_point << 6) | (at[index] & 0x3Fu);
  }
  return {code_point, length};
}

// Log texts are mostly characters written as they are, with a quote every few
// of them, so the scans go eight bytes at a time where they can. Each mask
// below has the top bit set in exactly the bytes of the word it names.
constexpr bool words_in_order = std::endian::native == std::endian::little;
constexpr std::uint64_t every_byte = 0x0101010101010101u;
constexpr std::uint64_t top_bits = 0x8080808080808080u;
constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7Fu;

std::uint64_t load_word(const unsigned char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

std::uint64_t zero_bytes(std::uint64_t word) { return ~(((word & low_bits) + low_bits) | word | low_bits); }

// The quotes and backslashes.
std::uint64_t quotes_and_backslashes(std::uint64_t word) {
  return zero_bytes(word ^ (every_byte * '"')) | zero_bytes(word ^ (every_byte * '\\'));
}

// The control characters and the bytes of characters outside ASCII.
std::uint64_t controls_and_wide(std::uint64_t word) {
  return (~((word & low_bits) + every_byte * 0x60) | word) & top_bits;
}

// How many bytes a mask marks: their top bits moved to the bottom, then
// added up into the top byte by one multiplication (a population count
// instruction is not in every processor this is built for).
std::size_t marked_bytes(std::uint64_t mask) { return static_cast<std::size_t>(((mask >> 7) * every_byte) >> 56); }

// The size of the character at `at` once written, and where the next begins.
const unsigned char* size_character(const unsigned char* at, const unsigned char* end, std::size_t& size) {
  if (*at < 0x80) {
    const std::size_t escape = ascii_escapes[*at].size();
    size += escape == 0 ? 1 : escape;
    return at + 1;
  }
  const Decoded decoded = decode_multibyte(at, end);
  // A code point above U+FFFF takes a surrogate pair, two escapes.
  size += decoded.code_point > 0xFFFF ? 12 : 6;
  return at + decoded.length;
}

// Walks `text` one character at a time, or eight bytes at a time where it
// can: `plain_word(at, word)` takes eight bytes at `at` that are all printable
// ASCII (quotes and backslashes included), `character(at, end)` one character
// at `at` and returns where the next one begins.
template <typename PlainWord, typename Character>
void walk_text(std::string_view text, PlainWord plain_word, Character character) {
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = at + text.size();
  if constexpr (words_in_order) {
    while (end - at >= 8) {
      const std::uint64_t word = load_word(at);
      const std::uint64_t other = controls_and_wide(word);
      if (other == 0) {
        plain_word(at, word);
        at += 8;
        continue;
      }
      // A control character or a character outside ASCII: the characters
      // before it, then it, one by one.
      const unsigned char* first = at + std::countr_zero(other) / 8;
      while (at < first) at = character(at, end);
      at = character(at, end);
    }
  }
  while (at < end) at = character(at, end);
}

std::size_t json_string_size(std::string_view text) {
  std::size_t size = 2;
  walk_text(
      text, [&size](const unsigned char*, std::uint64_t word) { size += 8 + marked_bytes(quotes_and_backslashes(word)); },
      [&size](const unsigned char* at, const unsigned char* end) { return size_character(at, end, size); });
  return size;
}

char* write_unit_escape(char* out, std::uint32_t unit) {
  constexpr char hex[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  *out++ = hex[(unit >> 12) & 0xF];
  *out++ = hex[(unit >> 8) & 0xF];
  *out++ = hex[(unit >> 4) & 0xF];
  *out++ = hex[unit & 0xF];
  return out;
}

// Writes the character at `at`; returns where the next one begins.
const unsigned char* write_character(const unsigned char* at, const unsigned char* end, char*& out) {
  if (*at < 0x80) {
    const std::string_view escape = ascii_escapes[*at];
    if (escape.empty()) {
      *out++ = static_cast<char>(*at);
    } else {
      for (const char c : escape) *out++ = c;
    }
    return at + 1;
  }
  const Decoded decoded = decode_multibyte(at, end);
  if (decoded.code_point > 0xFFFF) {
    const std::uint32_t offset = decoded.code_point - 0x10000;
    out = write_unit_escape(out, 0xD800 + (offset >> 10));
    out = write_unit_escape(out, 0xDC00 + (offset & 0x3FF));
  } else {
    out = write_unit_escape(out, decoded.code_point);
  }
  return at + decoded.length;
}

char* write_json_string(char* out, std::string_view text) {
  *out++ = '"';
  walk_text(
      text,
      [&out](const unsigned char* at, std::uint64_t word) {
        const std::uint64_t escaped = quotes_and_backslashes(word);
        if (escaped == 0) {
          std::memcpy(out, at, sizeof word);
          out += 8;
          return;
        }
        // A quote or a backslash is escaped by a backslash before it: one is
        // written before every byte and kept only where it belongs, which
        // spares a branch per byte that no one could predict.
        for (int index = 0; index < 8; ++index) {
          *out = '\\';
          out += (escaped >> (8 * index + 7)) & 1u;
          *out++ = static_cast<char>(at[index]);
        }
      },
      [&out](const unsigned char* at, const unsigned char* end) { return write_character(at, end, out); });
  *out++ = '"';
  return out;
}

}  // namespace

// Each text is let go as soon as it is written, so the texts and the array
// are never both held whole; and the array's buffer is not filled before it
// is written, so its memory is taken only as it is written.
std::optional<JsonText> json_text_array(std::vector<std::string> texts, std::size_t max_size) {
  std::size_t size = 2 + (texts.empty() ? 0 : texts.size() - 1);
  for (const std::string& text : texts) {
    size += json_string_size(text);
    if (size > max_size) return std::nullopt;
  }
  JsonText json{std::make_unique_for_overwrite<char[]>(size), size};
  char* out = json.bytes.get();
  *out++ = '[';
  for (std::size_t index = 0; index < texts.size(); ++index) {
    if (index > 0) *out++ = ',';
    out = write_json_string(out, texts[index]);
    std::string().swap(texts[index]);
  }
  *out++ = ']';
  return json;
}

}  // namespace quorvane
