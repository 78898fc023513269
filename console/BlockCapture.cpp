#include "BlockCapture.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "ConsoleHost.h"
#include "capture/CaptureStatement.h"
#include "platform/posix/PosixPlatform.h"
#include "plugin/Module.h"
#include "text/TextHelpers.h"

namespace kestrin::console {

namespace {

// The lines the capture reads: line `number` of some view of the editor.
using LineSource = std::function<bool(int number, EditorGetString& line)>;
const LineSource* gSource = nullptr;
int gNotice = -1;  // the message number of the capture's notice, -1 for none

// The texts are the message numbers, so that the notice the capture shows
// says which it is.
const char* MessageNumberText(int msg) {
  static const auto texts = [] {
    std::array<std::string, 64> all;
    for (std::size_t i = 0; i < all.size(); ++i)
      all[i] = std::to_string(i);
    return all;
  }();
  return msg >= 0 && msg < static_cast<int>(texts.size())
             ? texts[static_cast<std::size_t>(msg)].c_str()
             : "";
}

struct Outcome {
  bool captured = false;
  int notice = -1;
  std::string statement;
};

// Runs the module's capture once over `source`, from line 0.
Outcome Run(const LineSource& source, std::string_view skipSymbols, std::string_view comments) {
  PluginStartupInfo record;
  std::memset(&record, 0, sizeof record);
  record.StructSize = sizeof record;
  // The services the capture uses: its lines, and the notice it may show.
  record.GetMsg = [](auto, int msg) -> const char* { return MessageNumberText(msg); };
  record.Message = [](auto, unsigned, const char*, const char* const* items, int count,
                      int) -> int {
    if (items != nullptr && count > 2 && items[2] != nullptr)
      gNotice = std::atoi(items[2]);
    return -1;
  };
  record.EditorControl = [](int command, void* param) -> int {
    if (command != kEditorGetString || param == nullptr || gSource == nullptr)
      return 0;
    auto* line = static_cast<EditorGetString*>(param);
    return (*gSource)(line->StringNumber, *line) ? 1 : 0;
  };

  PosixPlatform platform;
  const auto module = std::make_unique<Module>(platform);
  module->SetStartupInfo(&record);
  RunState& state = module->State();
  SetText(state.SkipSymbols, skipSymbols);
  SetText(state.EndLineComments, comments);
  NormalizeList(state.EndLineComments.data(), ',');

  gSource = &source;
  gNotice = -1;
  Outcome outcome;
  outcome.captured = CaptureStatement(*module, 0);
  outcome.notice = gNotice;
  gSource = nullptr;
  if (outcome.captured)
    outcome.statement = std::string(View(state.StatementBuffer));
  module->ExitFAR();
  return outcome;
}

// The block's lines as the editor gives them, from its first line.
bool BlockLine(const EditorText& editor, int number, EditorGetString& line) {
  line.StringNumber = editor.BlockStartLine() + number;
  return number >= 0 && editor.Control(kEditorGetString, &line) == 1;
}

// A character the capture keeps as it is, whatever the settings: one that is
// no blank, no skip symbol and in no comment marker.
char PlainCharacter(std::string_view skipSymbols, std::string_view comments) {
  for (const char ch : std::string_view("xyzqXYZQ0123456789")) {
    if (skipSymbols.find(ch) == std::string_view::npos &&
        comments.find(ch) == std::string_view::npos)
      return ch;
  }
  return '\0';
}

}  // namespace

CapturedBlock CaptureBlock(const EditorText& editor, std::string_view skipSymbols,
                           std::string_view comments) {
  CapturedBlock result;
  const LineSource whole = [&](int number, EditorGetString& line) {
    return BlockLine(editor, number, line);
  };
  const Outcome outcome = Run(whole, skipSymbols, comments);
  if (outcome.captured) {
    result.kind = CapturedBlock::Kind::Captured;
    result.statement = outcome.statement;
    return result;
  }
  if (outcome.notice != kMsgStatementTooLong) {
    result.kind = CapturedBlock::Kind::Empty;
    return result;
  }

  // Too long: measured line by line. Each line's part of the statement
  // depends on that line alone, so the capture of one line between two
  // plain lines gives it exactly: "p " + the line's part + "p".
  result.kind = CapturedBlock::Kind::TooLong;
  const char plain = PlainCharacter(skipSymbols, comments);
  const std::string plainLine(1, plain);
  std::string whole_statement;
  EditorGetString inner{};
  for (int number = 0; plain != '\0' && BlockLine(editor, number, inner) && inner.SelStart >= 0;
       ++number) {
    const EditorGetString current = inner;
    const LineSource framed = [&](int n, EditorGetString& line) {
      if (n == 1) {
        line = current;
        return true;
      }
      if (n != 0 && n != 2)
        return false;
      line.StringText = plainLine.c_str();
      line.StringLength = 1;
      line.SelStart = 0;
      line.SelEnd = -1;
      return true;
    };
    const Outcome part = Run(framed, skipSymbols, comments);
    ++result.lines;
    if (!part.captured || part.statement.size() < 3) {
      result.lengthExact = false;
      whole_statement.append(kLongestCapturedStatement + 1, 'p');
      continue;
    }
    whole_statement.append(part.statement, 2, part.statement.size() - 3);
  }
  std::size_t first = 0;
  std::size_t last = whole_statement.size();
  while (first < last && IsBlank(whole_statement[first]))
    ++first;
  while (last > first && IsBlank(whole_statement[last - 1]))
    --last;
  result.length = last - first;
  if (!result.lengthExact && result.length <= kLongestCapturedStatement)
    result.length = kLongestCapturedStatement + 1;
  return result;
}

std::string TooLongExplanation(const CapturedBlock& block) {
  const std::string limit = std::to_string(kLongestCapturedStatement);
  if (!block.lengthExact)
    return "kestrin: the captured statement is longer than " + limit +
           " characters, the most Kestrin explains: mark a smaller block";
  if (block.length > kLongestCapturedStatement)
    return "kestrin: the captured statement is " + std::to_string(block.length) +
           " characters long; Kestrin explains at most " + limit + ": mark a smaller block";
  return "kestrin: the captured statement is " + std::to_string(block.length) + " characters on " +
         std::to_string(block.lines) +
         " lines; with a line end after each line its copy for the report exceeds " +
         std::to_string(kLongestStatementCopy) + " characters: mark fewer lines";
}

}  // namespace kestrin::console
