/*
 * Drives CaptureStatement through a TestModule whose fake host serves editor lines, and checks the
 * statement and echo it leaves in RunState along with any boxes it shows. Every capture goes
 * through CaptureTest::Capture, which installs the lines, clears the host's recorded calls and
 * fills ErrorTextBuffer with '#' so that a stray write shows up afterwards. Check runs a table of
 * CaptureCase rows and sets the skip symbols and comment markers before each row. An accepted row
 * compares both buffers and expects no box, and a refused row expects one notice carrying its
 * message. The last two tests run the whole command through TestModule::Run instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureStatement.h"
#include "plugin/TestModule.h"
#include "text/TextHelpers.h"

namespace kestrin::test {
namespace {

using namespace std::string_literals;

// The skip symbols used by most rows are a double quote, a backslash and a semicolon; the rows
// show each of them collapsing like a blank.
const std::string kDefaultSkip = "\"\\;";
// Markers are separated by commas, so this list holds two markers.
const std::string kDefaultMarkers = "//,--";

// Builds a line with its own selection. In the cases, an end of -1 runs to the end of the line,
// and a negative start ends the block at that line.
FakeEditorLine Part(std::string text, int selStart, int selEnd) {
  return {std::move(text), selStart, selEnd};
}

// Selects every line whole, from column 0 to the end, as one stream block.
std::vector<FakeEditorLine> Whole(const std::vector<std::string>& texts) {
  std::vector<FakeEditorLine> lines;
  for (const auto& text : texts)
    lines.push_back({text, 0, -1});
  return lines;
}

// What one capture leaves behind: the return value, both buffers read up to their terminator, and
// the message line of each box shown.
struct Captured {
  bool ok = false;
  std::string statement;
  std::string echo;
  std::vector<std::string> notices;  // the text line of each box shown
};

// One table row: it expects acceptance when message is empty and refusal with that notice
// otherwise. The markers and skip fields default to the file's settings, so most rows leave them
// out.
struct CaptureCase {
  const char* name;
  std::vector<FakeEditorLine> lines;
  std::string statement;                      // when accepted
  std::string echo;                           // when accepted
  std::optional<Msg> message = std::nullopt;  // the notice when refused
  std::string markers = kDefaultMarkers;
  std::string skip = kDefaultSkip;
};

class CaptureTest : public ::testing::Test {
 protected:
  // Each test starts from the default settings, and Check overrides them row by row.
  void SetUp() override { Configure(kDefaultSkip, kDefaultMarkers); }

  // Writes both settings into the module's RunState text fields, which the capture reads on every
  // run.
  void Configure(const std::string& skip, const std::string& markers) {
    SetText(t.State().SkipSymbols, skip);
    SetText(t.State().EndLineComments, markers);
  }

  // Runs the capture over `lines` from the host's block start line. The
  // buffer that follows the two in RunState must come through untouched.
  Captured Capture(const std::vector<FakeEditorLine>& lines) {
    t.host.lines = lines;
    // Clearing the calls makes Boxes and LinesAsked report this capture only.
    t.host.ClearCalls();
    // Any byte other than '#' left here after the run shows a write past the statement and echo
    // buffers.
    t.State().ErrorTextBuffer.fill('#');
    Captured c;
    c.ok = CaptureStatement(*t.module, t.host.blockStartLine);
    // The read is bounded by kStatementBufferSize, so a buffer without a terminator still gives a
    // string of limited size.
    c.statement =
        std::string(t.State().StatementBuffer.data(),
                    BoundedLength(t.State().StatementBuffer.data(), kStatementBufferSize));
    c.echo = std::string(t.State().EchoBuffer.data(),
                         BoundedLength(t.State().EchoBuffer.data(), kStatementBufferSize));
    // Every box a capture shows must be a notice with flag 1 and six items, where item 2 is the
    // message line; the command test at the end spells out all six items.
    for (const auto& box : t.host.Boxes()) {
      EXPECT_EQ(box.flags, 1u);
      EXPECT_EQ(box.items.size(), 6u);
      c.notices.push_back(box.items.size() > 2 ? box.items[2] : "");
    }
    for (const char byte : t.State().ErrorTextBuffer)
      EXPECT_EQ(byte, '#');
    return c;
  }

  // A refused row expects exactly one box, and its message line must be the host's text for that
  // message.
  std::vector<std::string> Notice(Msg message) const { return {t.host.Msg(message)}; }

  void Check(const std::vector<CaptureCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Configure(c.skip, c.markers);
      const Captured got = Capture(c.lines);
      // An empty message means the row expects acceptance, so both buffers must match and no box
      // may appear.
      if (!c.message) {
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(got.statement, c.statement);
        EXPECT_EQ(got.echo, c.echo);
        EXPECT_TRUE(got.notices.empty());
      } else {
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.notices, Notice(*c.message));
      }
    }
  }

  // The editor line numbers the capture asked for, in order, showing where reading began and where
  // it stopped.
  std::vector<int> LinesAsked() const {
    std::vector<int> numbers;
    for (const auto& call : t.host.Of(HostCall::EditorLine))
      numbers.push_back(call.number);
    return numbers;
  }

  TestModule t;
};

TEST_F(CaptureTest, DefaultSettingsCutCommentsAndCollapseSkipCharacters) {
  Check({
      {"one line", Whole({"select * from dual"}), "select * from dual", "select * from dual"},
      {"two lines", Whole({"select a", "from t"}), "select a from t", "select a \nfrom t"},
      {"indented continuation", Whole({"select a", "  from t"}), "select a  from t",
       "select a \n from t"},
      {"comment after a blank", Whole({"select a -- first", "from t"}), "select a  from t",
       "select a  \nfrom t"},
      {"comment right after text", Whole({"select a-- first", "from t"}), "select a from t",
       "select a \nfrom t"},
      {"empty line", Whole({"select a", "", "from t"}), "select a  from t", "select a \n \nfrom t"},
      {"marker inside quotes", Whole({"select 'a--b' from dual"}), "select 'a", "select 'a"},
      {"marker split over lines", Whole({"select a -", "- 1 from dual"}),
       "select a - - 1 from dual", "select a - \n- 1 from dual"},
      {"quoted and ended", Whole({"\"select 1 from dual;\""}), "select 1 from dual",
       "select 1 from dual"},
      {"only comments", Whole({"-- a", "// b"}), "", "", Msg::StatementEmpty},
      {"program source",
       Whole({"  \"select a, b \"   // columns", "  \"from t \"", "  \"where x = 1;\""}),
       "select a, b   from t  where x = 1", "select a, b  \n from t \n where x = 1"},
      {"nul and tab collapse", Whole({"a\0b\tc"s}), "a b c", "a b c"},
      {"form feed is ordinary", Whole({"a\fb"}), "a\fb", "a\fb"},
      {"bytes above 127 are ordinary", Whole({"\xE9\xA0 x"}), "\xE9\xA0 x", "\xE9\xA0 x"},
      {"only blanks and skip characters", Whole({" \" ; ", "\t\\"}), "", "", Msg::StatementEmpty},
  });
}

// A match that fails partway is dropped and not restarted at the failing character, so "ab" is
// missed in "xaab". A marker may be made of skip characters. When two markers could cut, the one
// whose last character comes first wins, so "#" cuts "a-#b" after "a-".
TEST_F(CaptureTest, MarkersComeFromTheList) {
  Check({
      {"partial match is not retried", Whole({"xaab"}), "xaab", "xaab", std::nullopt, "--,ab"},
      {"second marker", Whole({"xab"}), "x", "x", std::nullopt, "--,ab"},
      {"one-character marker", Whole({"a#b"}), "a", "a", std::nullopt, "#"},
      {"one-character marker first", Whole({"#a", "b"}), "b", "b", std::nullopt, "#"},
      {"no markers", Whole({"a -- b"}), "a -- b", "a -- b", std::nullopt, ""},
      {"marker of skip characters", Whole({"a;;b"}), "a", "a", std::nullopt, ";;"},
      {"markers tried in list order", Whole({"a-#b", "c"}), "a- c", "a- \nc", std::nullopt, "#,-#"},
      {"marker of the last element", Whole({"a b;c", "d"}), "a  d", "a  \nd", std::nullopt, "x,b;"},
      {"markers do not span lines", Whole({"a /", "/ b"}), "a / / b", "a / \n/ b"},
      {"comma and nul break a match", Whole({"a-,-b -\0-c"s}), "a-,-b - -c", "a-,-b - -c"},
  });
}

// A line selected from past its end, or with an end before its start, adds no text but still adds
// its line-end blank, as the column block over "ab" shows. An end beyond the line is held to the
// line's length. An unselected first line ends the block before anything is taken.
TEST_F(CaptureTest, SelectionDecidesTheColumns) {
  Check({
      {"stream block",
       {Part("xx select a", 3, -1), Part("from t yy", 0, 6), Part("select no", -1, -1)},
       "select a from t",
       "select a \nfrom t"},
      {"end beyond the line", {Part("abc", 0, 10)}, "abc", "abc"},
      {"column block over a short line",
       {Part("col1 select", 5, 11), Part("ab", 5, 11), Part("col1 from t", 5, 11)},
       "select  from t",
       "select \n \nfrom t"},
      {"empty selected part",
       {Part("abc", 1, 1), Part("def", 0, -1), Part("ghi", 2, 1)},
       "def",
       "def"},
      {"first line unselected",
       {Part("select a", -1, -1), Part("from t", 0, -1)},
       "",
       "",
       Msg::StatementEmpty},
      // Values no editor should send: any negative start ends the block, and an
      // end below -1 selects nothing of its line.
      {"negative start",
       {Part("select a", 0, -1), Part("b", -2, -1), Part("c", 0, -1)},
       "select a",
       "select a"},
      {"end below -1",
       {Part("select a", 0, -1), Part("b", 0, -5), Part("c", 0, -1)},
       "select a  c",
       "select a \n \nc"},
      {"skip set is the skip symbols and the blanks", Whole({"a*b+c", "d"}), "a b c d", "a b c \nd",
       std::nullopt, "", "*+"},
      {"no skip symbols", Whole({"\"a;\""}), "\"a;\"", "\"a;\"", std::nullopt, "//,--", ""},
  });
}

// 31998 is kStatementBufferSize - 2. Worked rows: 31997 characters, the line-end blank and "y"
// make 31999, which is refused, while 31996 + 1 + 1 = 31998 fits.
TEST_F(CaptureTest, StatementHoldsAtMost31998CharactersAfterAnyColumn) {
  const std::string x(31998, 'x');
  Check({
      {"31998 accepted", Whole({x}), x, x},
      {"31999 refused", Whole({x + "x"}), "", "", Msg::StatementTooLong},
      {"31997 and 1 refused", Whole({x.substr(1), "y"}), "", "", Msg::StatementTooLong},
      {"31996 and 1 accepted", Whole({x.substr(2), "y"}), x.substr(2) + " y", x.substr(2) + " \ny"},
      // Skip characters that write nothing are still counted after.
      {"31998 then skip characters", Whole({x + "\"\""}), "", "", Msg::StatementTooLong},
  });
}

TEST_F(CaptureTest, LineEndBlankThatWouldNotFitIsRefused) {
  // After a line of 31998 characters the statement holds 31999 with its
  // blank; a further line on which no character is taken would need a blank
  // and a terminator past the buffer.
  const std::string x(31998, 'x');
  // In each row the long line and its blank are already stored, and the next line takes nothing:
  // column 3 of "abc" is past its end, and "#" cuts at once.
  Check({
      {"empty line", Whole({x, ""}), "", "", Msg::StatementTooLong},
      {"unselected part", {Part(x, 0, -1), Part("abc", 3, -1)}, "", "", Msg::StatementTooLong},
      {"one-character marker first", Whole({x, "#"}), "", "", Msg::StatementTooLong, "#"},
  });
  // Nothing reached past StatementBuffer into the echo that follows it.
  EXPECT_EQ(t.State().EchoBuffer[0], 'x');
}

TEST_F(CaptureTest, EchoMustHoldEveryLineWhole) {
  // Lines of one character: each adds two characters and a line feed to the
  // echo, and the final trim takes the last blank and line feed. 10667 lines
  // fill its 32000 bytes exactly; one more would cut it short.
  std::string expected;
  // The expected echo is "x" followed by " \nx" for each further line: 1 + 3 × 10666 = 31999
  // bytes, leaving one byte for the terminator.
  for (int i = 0; i < 10667; ++i)
    expected += i == 0 ? "x" : " \nx";
  ASSERT_EQ(expected.size(), kStatementBufferSize - 1);
  std::vector<std::string> lines(10667, "x");

  const Captured fits = Capture(Whole(lines));
  EXPECT_TRUE(fits.ok);
  EXPECT_EQ(fits.echo, expected);
  // The statement holds "x" and a blank per line, with the final blank trimmed: 2 × 10667 − 1 =
  // 21333.
  EXPECT_EQ(fits.statement.size(), 2u * 10667 - 1);

  // With 10668 lines the echo would need 32002 bytes, while the statement (21335) would still fit,
  // so the echo alone causes the refusal.
  lines.push_back("x");
  const Captured over = Capture(Whole(lines));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.notices, Notice(Msg::StatementTooLong));

  // Blank lines at either end are trimmed from the echo anyway: they do not
  // count against it.
  lines.pop_back();
  // There are 5000 empty lines before and three lines holding a lone quote after; each would add
  // to the echo, but all are trimmed, so the capture still fits.
  std::vector<std::string> padded(5000, "");
  padded.insert(padded.end(), lines.begin(), lines.end());
  padded.insert(padded.end(), 3, "\"");
  const Captured blanks = Capture(Whole(padded));
  EXPECT_TRUE(blanks.ok);
  EXPECT_EQ(blanks.echo, expected);
  EXPECT_EQ(blanks.statement, fits.statement);
}

// Worked row: in "a ;;b" with marker ";;", the blank writes a blank, the first ";" collapses into
// it and writes nothing, and the second completes the marker. Nothing written by the marker is
// taken back, so "a " stays, and the line end makes "a  c".
TEST_F(CaptureTest, MarkerTakesBackOnlyWhatItsOwnCharactersWrote) {
  // Skip characters inside a marker may have written nothing; the text before
  // the marker stays, and no line loses text to the next one.
  Check({
      {"blank inside the marker", Whole({"ab; ;c"}), "ab", "ab", std::nullopt, "; ;"},
      {"marker after a blank", Whole({"a ;;b", "c"}), "a  c", "a  \nc", std::nullopt, ";;"},
      {"marker alone on a middle line", Whole({"ab", ";;;", "cd"}), "ab  cd", "ab \n \ncd",
       std::nullopt, ";;;"},
      {"marker at the block's start", Whole({";;;", "select 1"}), "select 1", "select 1",
       std::nullopt, ";;;"},
      {"marker after skip characters", Whole({"x\" \";\"-y"}), "x", "x", std::nullopt, "\";\"-"},
  });
}

TEST_F(CaptureTest, ReadsFromTheFirstLineUntilTheBlockOrTheTextEnds) {
  t.host.blockStartLine = 1;
  Captured c = Capture({Part("before", 0, -1), Part("select a", 0, -1), Part("from t", 2, 4),
                        Part("after", -1, -1), Part("more", 0, -1)});
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.statement, "select a om");
  EXPECT_EQ(LinesAsked(), (std::vector<int>{1, 2, 3}));

  // The editor refusing a line ends the block as well.
  c = Capture(Whole({"before", "select a"}));
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.statement, "select a");
  EXPECT_EQ(LinesAsked(), (std::vector<int>{1, 2}));

  // A block past the last line holds nothing.
  t.host.blockStartLine = 9;
  c = Capture(Whole({"select a"}));
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.notices, Notice(Msg::StatementEmpty));
  EXPECT_EQ(LinesAsked(), (std::vector<int>{9}));
}

// The skip set left in the scratch buffer is the configured symbols followed by blank, tab, line
// feed, carriage return and vertical tab. Filling the buffer with '?' beforehand shows that the
// capture writes its own terminator.
TEST_F(CaptureTest, LeavesTheSkipSetInTheScratchBuffer) {
  Configure("*\"", kDefaultMarkers);
  t.State().ScratchBuffer.fill('?');
  ASSERT_TRUE(Capture(Whole({"select 1"})).ok);
  EXPECT_STREQ(t.State().ScratchBuffer.data(), "*\" \t\n\r\v");
  EXPECT_EQ(t.State().Scratch.Text(), "*\" \t\n\r\v");
}

// MarkerStart holds each marker's offset within the list text, past the commas: "//" at 0, "--" at
// 3 and "#" at 6.
TEST_F(CaptureTest, BuildsTheMarkerTablesAnewForEachCapture) {
  RunState& s = t.State();
  Configure(kDefaultSkip, "//,--,#");
  ASSERT_TRUE(Capture(Whole({"select 1 # x"})).ok);
  ASSERT_NE(s.MarkerStart, nullptr);
  ASSERT_NE(s.MarkerProgress, nullptr);
  EXPECT_EQ(s.MarkerStart[0], 0);
  EXPECT_EQ(s.MarkerStart[1], 3);
  EXPECT_EQ(s.MarkerStart[2], 6);

  // An empty list leaves both tables null rather than empty.
  Configure(kDefaultSkip, "");
  ASSERT_TRUE(Capture(Whole({"select 1"})).ok);
  EXPECT_EQ(s.MarkerStart, nullptr);
  EXPECT_EQ(s.MarkerProgress, nullptr);

  Configure(kDefaultSkip, "ab,c");
  ASSERT_TRUE(Capture(Whole({"select 1"})).ok);
  ASSERT_NE(s.MarkerStart, nullptr);
  EXPECT_EQ(s.MarkerStart[1], 3);
  // ExitFAR frees the tables left by the last capture.
  t.module->ExitFAR();
  EXPECT_EQ(s.MarkerStart, nullptr);
  EXPECT_EQ(s.MarkerProgress, nullptr);
}

TEST_F(CaptureTest, WithoutMemoryForTheTablesCommentsAreStillCut) {
  Configure(kDefaultSkip, "//,--,#");
  ASSERT_TRUE(Capture(Whole({"select 1"})).ok);
  // Every table allocation fails for this one capture, and malloc is put back right after it so
  // the final capture can build tables again.
  t.State().AllocateTable = [](std::size_t) -> void* { return nullptr; };
  const Captured c = Capture(Whole({"select a -- first", "from t // second", "where x # third"}));
  t.State().AllocateTable = &std::malloc;
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.statement, "select a  from t  where x");
  EXPECT_EQ(c.echo, "select a  \nfrom t  \nwhere x");
  EXPECT_TRUE(c.notices.empty());
  // The previous tables are gone and none are left half made.
  EXPECT_EQ(t.State().MarkerStart, nullptr);
  EXPECT_EQ(t.State().MarkerProgress, nullptr);

  ASSERT_TRUE(Capture(Whole({"select 1"})).ok);
  EXPECT_NE(t.State().MarkerStart, nullptr);
}

TEST_F(CaptureTest, MostMarkersALongListCanHold) {
  // 256 one-character markers fill a setting field; the last one still works.
  std::string list;
  // 255 entries of "a," plus "#" make 511 characters, one less than kSettingTextSize, so only the
  // last marker can match "#".
  for (int i = 0; i < 255; ++i)
    list += "a,";
  list += "#";
  ASSERT_EQ(list.size(), kSettingTextSize - 1);
  Configure(kDefaultSkip, list);
  EXPECT_EQ(Capture(Whole({"b#c"})).statement, "b");

  // And a single marker as long as the field.
  const std::string marker(kSettingTextSize - 1, '-');
  Configure(kDefaultSkip, marker);
  // A marker of 511 dashes between "x" and "y" cuts everything after "x".
  EXPECT_EQ(Capture(Whole({"x" + marker + "y"})).statement, "x");
  // One character short of the marker is no marker.
  const std::string shorter = marker.substr(1);
  EXPECT_EQ(Capture(Whole({"x" + shorter + "y"})).statement, "x" + shorter + "y");
}

// Run performs the whole command over the selected lines. The echo shows the captured statement,
// and none of the boxes shown afterwards may be the empty or too-long notice.
TEST(CaptureCommandTest, SelectedBlockIsCapturedByTheExplainCommand) {
  TestModule t;
  t.host.SelectLines({"  \"select a, b \"   // columns", "  \"from t;\""});
  EXPECT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_STREQ(t.State().EchoBuffer.data(), "select a, b  \n from t");
  const auto asked = t.host.Of(HostCall::EditorLine);
  ASSERT_EQ(asked.size(), 3u);  // the two lines, and the refusal after them
  for (const auto& box : t.host.Boxes()) {
    ASSERT_GT(box.items.size(), 2u);
    EXPECT_NE(box.items[2], t.host.Msg(Msg::StatementTooLong));
    EXPECT_NE(box.items[2], t.host.Msg(Msg::StatementEmpty));
  }
}

// An empty statement shows its one notice and ends the command before any screen is saved.
// AutoDisconnect stays at 1, and the tables built by this capture remain allocated.
TEST(CaptureCommandTest, EmptyStatementEndsTheCommandAtOnce) {
  TestModule t;
  t.host.SelectLines({"-- nothing", "   "});
  EXPECT_EQ(t.Run(), InvalidHostHandle());
  const auto boxes = t.host.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].items,
            (std::vector<std::string>{t.host.Msg(Msg::Title), "", t.host.Msg(Msg::StatementEmpty),
                                      "", "\x01", t.host.Msg(Msg::Ok)}));
  EXPECT_EQ(boxes[0].flags, 1u);
  EXPECT_TRUE(t.host.Of(HostCall::SaveScreen).empty());
  // No auto-disconnect ran: it would have released the marker tables.
  EXPECT_EQ(t.State().AutoDisconnect, 1);
  EXPECT_NE(t.State().MarkerStart, nullptr);
}

}  // namespace
}  // namespace kestrin::test
