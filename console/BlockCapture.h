// The statement the module makes of the editor's block, made again by the
// console host: it runs the module's own capture (the core's code, not a copy
// of it) over the host's editor with the capture settings the dialog
// confirmed. The host shows it when Oracle refuses the statement, and
// measures with it a statement too long to be sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "EditorText.h"

namespace kestrin::console {

// The longest statement the module takes, in characters, and the longest
// copy of it (a line end after each captured line) it writes into the report.
inline constexpr std::size_t kLongestCapturedStatement = 31998;
inline constexpr std::size_t kLongestStatementCopy = 31999;

struct CapturedBlock {
  enum class Kind {
    Captured,  // `statement` is what the module sends
    TooLong,   // refused as too long; `length` and `lines` measure it
    Empty,     // nothing but blanks, skip symbols and comments
  };
  Kind kind = Kind::Empty;
  std::string statement;
  // TooLong: the statement's length once captured whole; when one line
  // alone is too long to be captured, at least kLongestCapturedStatement + 1
  // and `lengthExact` false.
  std::size_t length = 0;
  bool lengthExact = true;
  std::size_t lines = 0;  // the block's lines that were captured
};

// Captures the block of `editor` with `skipSymbols` exactly as typed and
// `comments` as the dialog left them (the module tidies the list the same
// way before its capture).
CapturedBlock CaptureBlock(const EditorText& editor, std::string_view skipSymbols,
                           std::string_view comments);

// The one line that says why the statement is too long: its length and the
// limit it passed.
std::string TooLongExplanation(const CapturedBlock& block);

}  // namespace kestrin::console
