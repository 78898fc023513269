// The text the console host shows: the edited file, the module's messages
// and what the user types. On a UTF-8 terminal it is UTF-8, and a character
// (a code point) takes one cell and counts as one column; elsewhere it is
// bytes of some code page, each byte one cell, shown as they are. The choice
// is the process's: it follows the terminal's locale, once, at start.
//
// A byte that is not part of valid UTF-8 decodes to a code point of its own
// (U+DC80..U+DCFF, never a character), so that decoding and encoding again
// gives back the same bytes; it is shown as '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrin::console {

// Whether text is UTF-8 (false: bytes).
void SetUtf8Text(bool utf8);
bool Utf8Text();

std::u32string DecodeText(std::string_view text);
std::string EncodeText(std::u32string_view text);
// Appends the UTF-8 form of `code` (a valid character) to `out`.
void AppendUtf8(char32_t code, std::string& out);

// The cells `text` takes: its characters (UTF-8) or its bytes.
int TextWidth(std::string_view text);

// The byte offset of character `column` (from 0) in `text`: the text's
// length for a column at or past its end.
std::size_t ByteOfColumn(std::string_view text, int column);
// The character column (from 0) that the byte offset `offset` falls in.
int ColumnOfByte(std::string_view text, std::size_t offset);

// True for a code point that stands for a byte that was not valid UTF-8.
inline bool IsStrayByte(char32_t code) {
  return code >= 0xDC80 && code <= 0xDCFF;
}

// The lower-case form of a letter, for hot keys: ASCII, Latin-1 and Cyrillic
// letters; any other character as it is.
char32_t LowerLetter(char32_t code);

// Reads one UTF-8 character from the start of `bytes`. Returns the bytes it
// takes (0 when `bytes` is the start of a character that needs more), with
// the character in `code`; an invalid byte takes 1 and is a stray byte.
std::size_t DecodeOne(std::string_view bytes, char32_t& code);

}  // namespace kestrin::console
