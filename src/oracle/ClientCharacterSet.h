// The character sets a version-7 client may take its text in, as NLS_LANG
// names them, and the conversions between them and UTF-8 that the module
// makes when it works in UTF-8 over those calls (they have no Unicode mode
// of their own). Each set has its own table here; a set without one is
// refused, never guessed.
//
// The sets: US7ASCII; WE8MSWIN1252, CL8MSWIN1251 and RU8PC866 (the Windows
// code pages 1252 and 1251, the DOS code page 866); WE8ISO8859P1; AL32UTF8 and
// UTF8, which are UTF-8 already (UTF8 carries characters up to U+FFFF only).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrin {

enum class ClientCharacterSet : unsigned char {
  Us7Ascii,
  WeMsWin1252,
  ClMsWin1251,
  RuPc866,
  WeIso8859P1,
  Al32Utf8,
  Utf8,
};

// The character set an NLS_LANG value names: [language][_territory][.set],
// the set's name in any letter case. A value without a set part (or no
// value) means US7ASCII, as it does for Oracle's client. Returns false when
// the set has no conversion here; `set` is then unchanged.
bool CharacterSetOfNlsLang(std::string_view nlsLang, ClientCharacterSet& set);

// Oracle's name of the set.
const char* CharacterSetName(ClientCharacterSet set);

enum class Encoding {
  Done,
  // A character the set lacks, or bytes that are not UTF-8: nothing usable
  // was written.
  NotInSet,
  // The converted text and its NUL do not fit the output.
  TooLong,
};

// Converts UTF-8 `text` into the set, into `out` (`capacity` bytes, at least
// 1), NUL-terminated. On anything but Done, `out` holds an empty text.
Encoding EncodeFromUtf8(ClientCharacterSet set, std::string_view text, char* out,
                        std::size_t capacity);

// Converts the NUL-terminated text in `buffer` (`capacity` bytes, at least 1;
// a buffer without a terminator counts as full) from the set to UTF-8 in
// place. What does not fit with its NUL is cut at a whole character. A byte
// the set does not define becomes U+FFFD.
void DecodeToUtf8InPlace(ClientCharacterSet set, char* buffer, std::size_t capacity);

}  // namespace kestrin
