// The keys the console host understands, and their decoding from the bytes a
// terminal sends (plain characters, control characters and the common escape
// sequences of xterm-like terminals and tmux).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrin::console {

enum class KeyCode {
  Char,  // a printable character, in `ch`
  Alt,   // Alt (or Esc, then) with a character, in `ch`
  Enter,
  Tab,
  BackTab,  // Shift+Tab
  Escape,
  Interrupt,  // Ctrl+C: taken as Esc, since the terminal is raw
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Backspace,
  Delete,
  ClearField,  // Ctrl+U or Ctrl+Y: empties the edit line
  F10,
  F11,
  Resize,   // not typed: the terminal has changed its size
  Unknown,  // a sequence the host does not use
};

struct Key {
  KeyCode code = KeyCode::Unknown;
  char ch = '\0';          // Char and Alt: the character's first byte
  char32_t character = 0;  // Char and Alt: the character (DisplayText)
};

// The character of a Char or Alt key (its first byte when it was made
// without one).
inline char32_t CharacterOf(const Key& key) {
  return key.character != 0 ? key.character : static_cast<unsigned char>(key.ch);
}

// Decodes the first key in `input`; a character of a UTF-8 terminal
// (DisplayText) is one key, its bytes taken together. Returns the number of bytes it took, or 0
// when `input` is the start of a sequence that needs more bytes; when
// `complete` says no more bytes are coming (the terminal stayed quiet), a
// lone Esc is the Escape key and an unfinished sequence is Unknown.
std::size_t DecodeKey(std::string_view input, bool complete, Key& key);

}  // namespace kestrin::console
