#include "text/Utf16.h"

#include <cstdint>

namespace kestrin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes `c` into `bytes`; returns how many bytes it takes.
std::size_t EncodeUtf8(char32_t c, unsigned char (&bytes)[4]) {
  if (c < 0x80) {
    bytes[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes one UTF-8 character at `text[*at]`, advancing `*at` past it (or
// past one byte when it is ill-formed, which gives U+FFFD).
char32_t DecodeUtf8(const unsigned char* text, std::size_t length, std::size_t* at) {
  const unsigned char lead = text[*at];
  ++*at;
  if (lead < 0x80)
    return lead;
  std::size_t more = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  if (length - *at < more)
    return kReplacement;
  for (std::size_t i = 0; i < more; ++i) {
    const unsigned char next = text[*at + i];
    if ((next & 0xC0) != 0x80)
      return kReplacement;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return kReplacement;
  *at += more;
  return c;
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
    unsigned char bytes[4];
    const std::size_t size = EncodeUtf8(c, bytes);
    if (capacity - 1 - written < size) {
      result.Cut = true;
      break;
    }
    for (std::size_t b = 0; b < size; ++b)
      out[written++] = static_cast<char>(bytes[b]);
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
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t written = 0;
  for (std::size_t at = 0; at < length;) {
    const char32_t c = DecodeUtf8(bytes, length, &at);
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
