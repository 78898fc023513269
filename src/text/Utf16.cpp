#include "text/Utf16.h"

#include <cstdint>
#include <string_view>

#include "text/Utf8.h"

namespace kestrin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

ConvertedText Utf16ToUtf8(const char16_t* text, std::size_t length, char* out,
                          std::size_t capacity) {
  ConvertedText result;
  if (capacity == 0) {
    result.Cut = true;
    return result;
  }
  std::size_t written = 0;
  for (std::size_t i = 0; i < length;) {
    char32_t c = text[i++];
    if (IsHighSurrogate(c) && i < length && IsLowSurrogate(text[i])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    if (capacity - 1 - written < Utf8Length(c)) {
      result.Cut = true;
      break;
    }
    written += WriteUtf8(c, out + written);
  }
  out[written] = '\0';
  result.Length = written;
  return result;
}

ConvertedText Utf8ToUtf16(const char* text, std::size_t length, char16_t* out,
                          std::size_t capacity) {
  ConvertedText result;
  if (capacity == 0) {
    result.Cut = true;
    return result;
  }
  const std::string_view bytes(text, length);
  std::size_t written = 0;
  for (std::size_t at = 0; at < length;) {
    char32_t c = ReadUtf8(bytes, at);
    if (c == kNotUtf8)
      c = kReplacement;
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    if (capacity - 1 - written < units) {
      result.Cut = true;
      break;
    }
    if (units == 2) {
      out[written++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(c);
    }
  }
  out[written] = '\0';
  result.Length = written;
  return result;
}

}  // namespace kestrin
