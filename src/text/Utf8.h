// UTF-8 one character at a time: the one set of rules by which the core's
// conversions (to and from the native host's UTF-16, to and from a version-7
// client's character set) read and write it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrin {

// What ReadUtf8 gives for bytes that are not a well-formed character.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// Reads the character at `text[at]` and moves `at` past it. Bytes that are
// not well-formed UTF-8 (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short) give kNotUtf8 and
// move `at` one byte on. `at` must be inside `text`.
char32_t ReadUtf8(std::string_view text, std::size_t& at);

// How many bytes `c` (at most U+10FFFF) takes in UTF-8.
constexpr std::size_t Utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes `c` as UTF-8 at `out`, which has room for Utf8Length(c) bytes;
// returns that length.
std::size_t WriteUtf8(char32_t c, char* out);

}  // namespace kestrin
