/*
 * Parses the user's block text into a 1-based BlockSpec, then holds the file as lines and answers
 * editor queries about it. Select turns the block into 0-based lines and an exclusive end column.
 * Selection turns those character columns into byte offsets, line by line. Control hands out
 * pointers into lines_ and ends_, which last as long as the object.
 */
#include "EditorText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "DisplayText.h"
#include "text/TextHelpers.h"

namespace kestrin::console {

namespace {

// Reads a positive number; the whole of `text` must be digits.
bool ReadNumber(std::string_view text, int& value) {
  // Nine digits at most always fit in an int. from_chars accepts a minus sign, which `value >= 1`
  // then rejects, along with 0.
  if (text.empty() || text.size() > 9)
    return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1;
}

// "LINE" or "LINE:COLUMN".
bool ReadPosition(std::string_view text, int& line, int& column, bool& hasColumn) {
  const std::size_t colon = text.find(':');
  hasColumn = colon != std::string_view::npos;
  if (!hasColumn) {
    column = 0;
    return ReadNumber(text, line);
  }
  return ReadNumber(text.substr(0, colon), line) && ReadNumber(text.substr(colon + 1), column);
}

}  // namespace

bool ParseBlock(std::string_view text, bool column, BlockSpec& block, std::string& error) {
  const std::string shown(text);
  const std::size_t dash = text.find('-');
  const std::string_view from = text.substr(0, dash);
  const std::string_view to = dash == std::string_view::npos ? from : text.substr(dash + 1);
  BlockSpec result;
  bool fromColumn = false;
  bool toColumn = false;
  // Either both ends have a column or neither does, and a lone position must not have one: "12:5"
  // and "12-16:40" are refused.
  if (!ReadPosition(from, result.firstLine, result.firstColumn, fromColumn) ||
      !ReadPosition(to, result.lastLine, result.lastColumn, toColumn) || fromColumn != toColumn ||
      (dash == std::string_view::npos && fromColumn)) {
    error = "'" + shown + "' is not a block: give lines as 12-16 or a block as 12:5-16:40";
    return false;
  }
  if (column && !fromColumn) {
    error = "a column block needs columns, as in 12:5-16:40";
    return false;
  }
  if (result.lastLine < result.firstLine) {
    error = "the block '" + shown + "' ends before it starts";
    return false;
  }
  // A stream block may end at a lower column on a later line (12:40-16:5). On a single line, or in
  // a column block, it may not.
  if (fromColumn && (result.lastLine == result.firstLine || column) &&
      result.lastColumn < result.firstColumn) {
    error = "the block '" + shown + "' ends before it starts";
    return false;
  }
  result.kind = !fromColumn ? BlockSpec::Kind::Lines
                            : (column ? BlockSpec::Kind::Column : BlockSpec::Kind::Stream);
  block = result;
  return true;
}

EditorText::EditorText(std::string_view content) {
  while (!content.empty()) {
    // For "a\r\nb" the lines are "a" and "b", with ends "\r\n" and "". The ends are views of
    // string literals, so they never dangle.
    const std::size_t feed = content.find('\n');
    std::string_view line = content.substr(0, feed);
    std::string_view end = "";
    if (feed != std::string_view::npos) {
      end = "\n";
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
        end = "\r\n";
      }
      content.remove_prefix(feed + 1);
    } else {
      content = {};
    }
    lines_.emplace_back(line);
    ends_.push_back(end);
  }
  std::string unused;
  // An empty file gets kBlockNone, with lastLine_ at -1.
  Select(BlockSpec{}, unused);
}

bool EditorText::Select(const BlockSpec& block, std::string& error) {
  kind_ = block.kind;
  if (block.kind == BlockSpec::Kind::WholeFile) {
    blockType_ = lines_.empty() ? kBlockNone : kBlockStream;
    firstLine_ = 0;
    lastLine_ = LineCount() - 1;
    firstColumn_ = 0;
    endColumn_ = -1;
    return true;
  }
  // Only the end needs checking here, because ParseBlock already keeps the start at or before it.
  if (block.lastLine > LineCount()) {
    error = "the block reaches line " + std::to_string(block.lastLine) + ", but the file has " +
            std::to_string(LineCount()) + (LineCount() == 1 ? " line" : " lines");
    return false;
  }
  firstLine_ = block.firstLine - 1;
  lastLine_ = block.lastLine - 1;
  if (block.kind == BlockSpec::Kind::Lines) {
    blockType_ = kBlockStream;
    firstColumn_ = 0;
    endColumn_ = -1;
  } else {
    blockType_ = block.kind == BlockSpec::Kind::Column ? kBlockColumn : kBlockStream;
    firstColumn_ = block.firstColumn - 1;
    endColumn_ = block.lastColumn;  // the last column included is the first one after, from 0
  }
  return true;
}

namespace {

// The byte offset of character column `column` of `line`; a column past the
// line's end lies as many bytes past it.
int ByteColumn(const std::string& line, int column) {
  if (column < 0)
    return column;
  const std::size_t offset = ByteOfColumn(line, column);
  const int characters = ColumnOfByte(line, line.size());
  // Columns past the line's end add one byte each: for "ab", column 5 gives 5. For bytes 61 C3 A9
  // on a UTF-8 terminal, column 2 gives 3.
  return static_cast<int>(offset) + std::max(column - characters, 0);
}

}  // namespace

void EditorText::Selection(int index, int& start, int& end) const {
  start = -1;
  end = -1;
  if (blockType_ == kBlockNone || index < firstLine_ || index > lastLine_)
    return;
  int first = 0;
  int after = -1;
  switch (kind_) {
    case BlockSpec::Kind::WholeFile:
    case BlockSpec::Kind::Lines:
      break;
    case BlockSpec::Kind::Column:
      first = firstColumn_;
      after = endColumn_;
      break;
    case BlockSpec::Kind::Stream:
      // A stream block cuts only its first and last lines. A column block cuts every line at the
      // same character columns, which can be different byte offsets on each line.
      first = index == firstLine_ ? firstColumn_ : 0;
      after = index == lastLine_ ? endColumn_ : -1;
      break;
  }
  // Columns count characters; the editor's records count bytes.
  const std::string& line = lines_[static_cast<std::size_t>(index)];
  start = ByteColumn(line, first);
  end = ByteColumn(line, after);
}

bool EditorText::BlockHasText() const {
  if (blockType_ == kBlockNone)
    return false;
  for (int index = firstLine_; index <= lastLine_ && index < LineCount(); ++index) {
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    int start = -1;
    int end = -1;
    Selection(index, start, end);
    const auto length = static_cast<int>(line.size());
    // Selection may give offsets past the line's end, so the scan is clamped to the line. A start
    // past the end scans nothing.
    const int stop = end < 0 ? length : std::min(end, length);
    for (int column = std::max(start, 0); column < stop; ++column)
      if (!IsBlank(line[static_cast<std::size_t>(column)]))
        return true;
  }
  return false;
}

int EditorText::Control(int command, void* param) const {
  if (param == nullptr)
    return 0;
  if (command == kEditorGetInfo) {
    EditorInfo info;
    // Every field not set below stays 0. `param` must have room for a whole EditorInfo.
    std::memset(&info, 0, sizeof info);
    info.BlockType = blockType_;
    info.BlockStartLine = blockType_ == kBlockNone ? 0 : firstLine_;
    std::memcpy(param, &info, sizeof info);
    return 1;
  }
  if (command == kEditorGetString) {
    auto* line = static_cast<EditorGetString*>(param);
    // -1 asks for the line the cursor is on, which is the block's first.
    const int index = line->StringNumber == -1 ? firstLine_ : line->StringNumber;
    if (index < 0 || index >= LineCount())
      return 0;
    const std::string& text = lines_[static_cast<std::size_t>(index)];
    // These pointers lead into this object's own storage. The end-of-line text comes from a
    // literal, so it ends in a zero byte.
    line->StringText = text.c_str();
    line->StringEOL = ends_[static_cast<std::size_t>(index)].data();
    line->StringLength = static_cast<std::int32_t>(text.size());
    Selection(index, line->SelStart, line->SelEnd);
    return 1;
  }
  return 0;
}

}  // namespace kestrin::console
