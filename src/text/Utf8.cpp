#include "text/Utf8.h"

namespace kestrin {

char32_t ReadUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80)
    return lead;
  std::size_t more = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, c = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, c = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, c = lead & 0x07u, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  if (text.size() - at < more)
    return kNotUtf8;
  for (std::size_t i = 0; i < more; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return kNotUtf8;
    c = (c << 6) | (byte(at + i) & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return kNotUtf8;
  at += more;
  return c;
}

std::size_t WriteUtf8(char32_t c, char* out) {
  const std::size_t n = Utf8Length(c);
  if (n == 1) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  for (std::size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  const unsigned lead = n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0;
  out[0] = static_cast<char>(lead | c);
  return n;
}

}  // namespace kestrin
