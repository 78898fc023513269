// Conversions between the native host's UTF-16 texts and the core's UTF-8,
// into buffers their callers own. Neither ever writes past `capacity`; a text
// that does not fit is cut at a character boundary and said so. Ill-formed
// input (an unpaired surrogate, a malformed or overlong UTF-8 sequence, a
// code point past U+10FFFF) becomes U+FFFD, never a guess.
#pragma once

#include <cstddef>

namespace kestrin {

struct ConvertedText {
  std::size_t Length = 0;  // units written, the terminator not counted
  bool Cut = false;        // the whole input did not fit
};

// Converts `length` UTF-16 units to UTF-8 in `out` (`capacity` bytes) and
// terminates it; with `capacity` 0 nothing is written and the text is cut.
ConvertedText Utf16ToUtf8(const char16_t* text, std::size_t length, char* out,
                          std::size_t capacity);

// Converts `length` bytes of UTF-8 to UTF-16 in `out` (`capacity` units) and
// terminates it, as above.
ConvertedText Utf8ToUtf16(const char* text, std::size_t length, char16_t* out,
                          std::size_t capacity);

}  // namespace kestrin
