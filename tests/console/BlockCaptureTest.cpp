// The console host's capture is the module's: the statement it shows is the
// one the module sends, and a statement too long to send is measured whole.
#include <gtest/gtest.h>

#include <string>

#include "BlockCapture.h"
#include "plugin/RunState.h"

namespace kestrin::console {
namespace {

EditorText Select(const std::string& content, const std::string& block, bool column = false) {
  EditorText editor(content);
  BlockSpec spec;
  std::string error;
  if (!block.empty()) {
    EXPECT_TRUE(ParseBlock(block, column, spec, error)) << error;
  }
  EXPECT_TRUE(editor.Select(spec, error)) << error;
  return editor;
}

TEST(BlockCaptureTest, GivesTheStatementTheModuleSends) {
  const struct {
    std::string content, block, skip, comments, statement;
  } cases[] = {
      {"select a -- first\nfrom t\n", "", "\"\\;", "//,--", "select a  from t"},
      {"x = \"select a, \" +\n    \"b from t\";\n", "1:5-2:16", "\"\\;+", "//,--",
       "select a,  b from t"},
      {"q = (\"select a \"  # who\n     \"from t\")\n", "1:6-2:13", "\"\\;", " #, , --",
       "select a   from t"},
      {"select 'a--b' from dual", "", "\"\\;", "//,--", "select 'a"},
  };
  for (const auto& c : cases) {
    const EditorText editor = Select(c.content, c.block);
    const CapturedBlock block = CaptureBlock(editor, c.skip, c.comments);
    ASSERT_EQ(block.kind, CapturedBlock::Kind::Captured) << c.content;
    EXPECT_EQ(block.statement, c.statement) << c.content;
  }
}

TEST(BlockCaptureTest, SaysWhenNothingIsLeft) {
  const EditorText editor = Select("-- a\n// b\n", "");
  EXPECT_EQ(CaptureBlock(editor, "\"\\;", "//,--").kind, CapturedBlock::Kind::Empty);
}

TEST(BlockCaptureTest, MeasuresAStatementTooLongLineByLine) {
  // Three lines of 20000: the statement is 60003 characters with the
  // joining blanks (two after the blank and the marker), the trailing blank
  // trimmed.
  const std::string part(20000, 'a');
  const EditorText editor = Select(part + "\n" + part + " -- x\n" + part + ";\n", "");
  const CapturedBlock block = CaptureBlock(editor, "\"\\;", "//,--");
  ASSERT_EQ(block.kind, CapturedBlock::Kind::TooLong);
  EXPECT_TRUE(block.lengthExact);
  EXPECT_EQ(block.length, 60003u);
  EXPECT_EQ(block.lines, 3u);
  EXPECT_EQ(TooLongExplanation(block),
            "kestrin: the captured statement is 60003 characters long; Kestrin explains at most "
            "31998: mark a smaller block");
}

TEST(BlockCaptureTest, SaysALineTooLongAloneIsLongerThanTheLimit) {
  const EditorText editor = Select(std::string(40000, 'b') + "\nfrom t\n", "");
  const CapturedBlock block = CaptureBlock(editor, "\"\\;", "//,--");
  ASSERT_EQ(block.kind, CapturedBlock::Kind::TooLong);
  EXPECT_FALSE(block.lengthExact);
  EXPECT_EQ(TooLongExplanation(block),
            "kestrin: the captured statement is longer than 31998 characters, the most Kestrin "
            "explains: mark a smaller block");
}

TEST(BlockCaptureTest, SaysWhenOnlyTheCopyWithItsLineEndsIsTooLong) {
  // 10668 lines of one character: 21335 characters with their blanks, but
  // a line end each for the report's copy.
  std::string content;
  for (int i = 0; i < 10668; ++i)
    content += "x\n";
  const EditorText editor = Select(content, "");
  const CapturedBlock block = CaptureBlock(editor, "\"\\;", "//,--");
  ASSERT_EQ(block.kind, CapturedBlock::Kind::TooLong);
  EXPECT_EQ(block.length, 21335u);
  EXPECT_EQ(TooLongExplanation(block),
            "kestrin: the captured statement is 21335 characters on 10668 lines; with a line end "
            "after each line its copy for the report exceeds 31999 characters: mark fewer lines");
}

TEST(BlockCaptureTest, TheLimitsAreTheModules) {
  EXPECT_EQ(kLongestCapturedStatement, kStatementBufferSize - 2);
  EXPECT_EQ(kLongestStatementCopy, kStatementBufferSize - 1);
}

}  // namespace
}  // namespace kestrin::console
