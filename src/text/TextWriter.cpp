#include "text/TextWriter.h"

#include <cstring>

namespace kestrin {

bool TextWriter::Append(std::string_view text) {
  const std::size_t room = capacity_ - 1 - position_;
  const std::size_t n = text.size() <= room ? text.size() : room;
  if (n > 0)  // an empty view may have no data at all
    std::memcpy(buffer_ + position_, text.data(), n);
  position_ += n;
  if (n < text.size()) {
    overflowed_ = true;
    return false;
  }
  return true;
}

bool TextWriter::AppendChar(char c) {
  return Append(std::string_view(&c, 1));
}

namespace {

// One integer conversion as a format asks for it: flags, width, precision
// and the conversion letter.
struct IntegerRequest {
  bool left = false;       // '-': padded on the right
  bool plus = false;       // '+': a sign even for a positive value
  bool space = false;      // ' ': a blank where a positive value has no sign
  bool alternate = false;  // '#': 0x / 0X before hex digits, a leading 0 in octal
  bool zeros = false;      // '0': padded with zeros after the sign
  int width = 0;
  int precision = -1;  // -1: none given
  char letter = 0;     // d, i, u, x, X or o
};

// Reads one integer conversion at format[at] (just past the '%'). Returns
// the length read, or 0 when it is not one the module fills: not d, i, u, x,
// X or o, or a width or precision of more than three digits.
std::size_t ReadIntegerRequest(std::string_view format, std::size_t at, IntegerRequest& request) {
  std::size_t i = at;
  for (; i < format.size() && std::strchr("-+ #0", format[i]) != nullptr && i - at < 8; ++i) {
    switch (format[i]) {
      case '-':
        request.left = true;
        break;
      case '+':
        request.plus = true;
        break;
      case ' ':
        request.space = true;
        break;
      case '#':
        request.alternate = true;
        break;
      default:
        request.zeros = true;
        break;
    }
  }
  for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++digits) {
    if (digits >= 3)
      return 0;  // no width beyond what any message needs
    request.width = request.width * 10 + (format[i++] - '0');
  }
  if (i < format.size() && format[i] == '.') {
    ++i;
    request.precision = 0;
    for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++digits) {
      if (digits >= 3)
        return 0;
      request.precision = request.precision * 10 + (format[i++] - '0');
    }
  }
  // Length modifiers are accepted and dropped: the value is always 32 bits.
  while (i < format.size() && (format[i] == 'l' || format[i] == 'h'))
    ++i;
  if (i >= format.size() || std::strchr("diuxXo", format[i]) == nullptr)
    return 0;
  request.letter = format[i];
  return i + 1 - at;
}

// Writes `value` as the C library's printf writes it for `request`, without
// the C library: its printf would bring the whole of its floating-point
// formatting into the module.
bool AppendInteger(TextWriter& w, const IntegerRequest& request, std::int64_t value) {
  const bool isSigned = request.letter == 'd' || request.letter == 'i';
  const std::int32_t signedValue = static_cast<std::int32_t>(value);
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  char sign = 0;
  if (isSigned) {
    magnitude = signedValue < 0 ? 0u - static_cast<std::uint32_t>(signedValue)
                                : static_cast<std::uint32_t>(signedValue);
    sign = signedValue < 0 ? '-' : request.plus ? '+' : request.space ? ' ' : 0;
  }
  const unsigned base = request.letter == 'o'                              ? 8
                        : (request.letter == 'x' || request.letter == 'X') ? 16
                                                                           : 10;
  const char* numerals = request.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

  char digits[16];  // 32 bits are at most 11 octal digits
  int count = 0;
  for (std::uint32_t rest = magnitude; rest != 0; rest /= base)
    digits[count++] = numerals[rest % base];
  // No digits at all for zero at precision 0; otherwise at least one.
  int minimum = request.precision < 0 ? 1 : request.precision;
  if (request.alternate && base == 8 && minimum <= count)
    minimum = count + 1;  // the leading 0 the octal form asks for
  const int leadingZeros = minimum > count ? minimum - count : 0;
  const char* prefix = request.alternate && base == 16 && magnitude != 0
                           ? (request.letter == 'X' ? "0X" : "0x")
                           : "";
  const int prefixLength = static_cast<int>(std::strlen(prefix));
  const int length = (sign != 0 ? 1 : 0) + prefixLength + leadingZeros + count;
  const int padding = request.width > length ? request.width - length : 0;
  // '0' pads with zeros only when nothing else says how the digits look.
  const bool zeroPadding = request.zeros && !request.left && request.precision < 0;

  bool whole = true;
  for (int i = 0; !request.left && !zeroPadding && i < padding; ++i)
    whole &= w.AppendChar(' ');
  if (sign != 0)
    whole &= w.AppendChar(sign);
  whole &= w.Append(prefix);
  for (int i = 0; zeroPadding && i < padding; ++i)
    whole &= w.AppendChar('0');
  for (int i = 0; i < leadingZeros; ++i)
    whole &= w.AppendChar('0');
  while (count > 0)
    whole &= w.AppendChar(digits[--count]);
  for (int i = 0; request.left && i < padding; ++i)
    whole &= w.AppendChar(' ');
  return whole;
}

}  // namespace

bool TextWriter::AppendFormattedInteger(std::string_view format, std::int64_t value) {
  bool used = false;
  bool whole = true;
  std::size_t i = 0;
  while (i < format.size()) {
    const std::size_t next = format.find('%', i);
    if (next == std::string_view::npos) {
      whole &= Append(format.substr(i));
      break;
    }
    whole &= Append(format.substr(i, next - i));
    if (next + 1 < format.size() && format[next + 1] == '%') {
      whole &= AppendChar('%');
      i = next + 2;
      continue;
    }
    IntegerRequest request;
    const std::size_t length = used ? 0 : ReadIntegerRequest(format, next + 1, request);
    if (length == 0) {
      whole &= AppendChar('%');
      i = next + 1;
      continue;
    }
    whole &= AppendInteger(*this, request, value);
    used = true;
    i = next + 1 + length;
  }
  return whole;
}

bool TextWriter::AppendPattern(std::string_view pattern,
                               std::initializer_list<std::string_view> args) {
  auto arg = args.begin();
  bool whole = true;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::size_t next = pattern.find("%s", i);
    if (next == std::string_view::npos || arg == args.end()) {
      whole &= Append(pattern.substr(i));
      break;
    }
    whole &= Append(pattern.substr(i, next - i));
    whole &= Append(*arg++);
    i = next + 2;
  }
  return whole;
}

}  // namespace kestrin
