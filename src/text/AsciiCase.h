// Case folding of ASCII letters only. Oracle's unquoted identifiers and the
// Windows registry's key and value names compare without regard to the case
// of A-Z; every other byte (digits, punctuation, bytes of a national
// character set) compares as it is, whatever the C library's locale says.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrin {

// The letter in lower case; any other byte unchanged.
constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The letter in upper case; any other byte unchanged.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the texts have the same length and differ at most in the case of
// ASCII letters.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  }
  return true;
}

// Folds the text in place to lower or upper case (any container of char).
template <typename Text>
void ToLowerAscii(Text& text) {
  for (char& c : text)
    c = LowerAscii(c);
}

template <typename Text>
void ToUpperAscii(Text& text) {
  for (char& c : text)
    c = UpperAscii(c);
}

}  // namespace kestrin
