/*
 * Converts between the terminal's bytes and code points under one process-wide flag, gUtf8, which
 * each function reads on every call. In byte mode each byte is its own code point 0..255 and a
 * column is a byte. In UTF-8 mode every byte DecodeOne rejects becomes its own stray code point,
 * so EncodeText gives back the exact bytes DecodeText read, and the column functions walk text
 * with DecodeOne the same way.
 */
#include "DisplayText.h"

#include <algorithm>

namespace kestrin::console {

namespace {

bool gUtf8 = false;

char32_t Stray(unsigned char byte) {
  // Only bytes 0x80..0xFF reach here, so the result lies in the range IsStrayByte tests: 0xC3
  // gives 0xDCC3.
  return 0xDC00 + byte;
}

}  // namespace

void SetUtf8Text(bool utf8) {
  gUtf8 = utf8;
}

bool Utf8Text() {
  return gUtf8;
}

std::size_t DecodeOne(std::string_view bytes, char32_t& code) {
  if (bytes.empty())
    return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  // The lead byte fixes the length and the least value that length may encode. 0xC0, 0xC1, 0xF5
  // and up, and bare continuation bytes become stray.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    least = 0x10000;
  } else {
    code = Stray(lead);
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size())
      return 0;
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) {
      code = Stray(lead);
      return 1;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and surrogates. E0 80 80 builds 0, below 0x800,
  // so only E0 is taken as stray and the next call starts at 80.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    code = Stray(lead);
    return 1;
  }
  code = value;
  return length;
}

std::u32string DecodeText(std::string_view text) {
  std::u32string codes;
  codes.reserve(text.size());
  if (!gUtf8) {
    for (const char byte : text)
      codes.push_back(static_cast<unsigned char>(byte));
    return codes;
  }
  while (!text.empty()) {
    char32_t code = 0;
    std::size_t used = DecodeOne(text, code);
    if (used == 0) {  // a character cut off at the end
      code = Stray(static_cast<unsigned char>(text[0]));
      used = 1;
    }
    codes.push_back(code);
    text.remove_prefix(used);
  }
  return codes;
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string EncodeText(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char32_t code : text) {
    // A stray code point goes back to its byte (0xDCC3 to 0xC3). Code points DecodeText makes in
    // byte mode are at most 0xFF, so the mask keeps them whole.
    if (!gUtf8 || IsStrayByte(code))
      bytes.push_back(static_cast<char>(code & 0xFF));
    else
      AppendUtf8(code, bytes);
  }
  return bytes;
}

int TextWidth(std::string_view text) {
  return static_cast<int>(gUtf8 ? DecodeText(text).size() : text.size());
}

std::size_t ByteOfColumn(std::string_view text, int column) {
  if (column <= 0)
    return 0;
  if (!gUtf8)
    return std::min(text.size(), static_cast<std::size_t>(column));
  std::size_t offset = 0;
  // A cut-off lead counts as one byte, just as DecodeText makes it one stray. For bytes 61 C3 A9,
  // column 1 is offset 1 and column 2 or more is offset 3.
  for (int c = 0; c < column && offset < text.size(); ++c) {
    char32_t code = 0;
    const std::size_t used = DecodeOne(text.substr(offset), code);
    offset += used == 0 ? 1 : used;
  }
  return offset;
}

int ColumnOfByte(std::string_view text, std::size_t offset) {
  if (!gUtf8)
    return static_cast<int>(offset);
  int column = 0;
  std::size_t at = 0;
  // Counts the characters that start before `offset`. For bytes 61 C3 A9, offset 2 falls inside
  // the second character and gives 2; offsets past the end add one column per byte.
  while (at < offset && at < text.size()) {
    char32_t code = 0;
    const std::size_t used = DecodeOne(text.substr(at), code);
    at += used == 0 ? 1 : used;
    ++column;
  }
  return column + static_cast<int>(offset > text.size() ? offset - text.size() : 0);
}

char32_t LowerLetter(char32_t code) {
  if (code >= U'A' && code <= U'Z')
    return code + 0x20;
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7)
    return code + 0x20;
  if (code >= 0x410 && code <= 0x42F)  // А..Я
    return code + 0x20;
  if (code >= 0x400 && code <= 0x40F)  // Ѐ..Џ
    return code + 0x50;
  return code;
}

}  // namespace kestrin::console
