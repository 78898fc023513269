// On a UTF-8 terminal the console host counts and shows characters, not
// bytes; in any other locale bytes stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "DisplayText.h"
#include "EditorText.h"
#include "Keys.h"
#include "MessageBox.h"
#include "Screen.h"

namespace kestrin::console {
namespace {

// Sets the text's encoding for one test and gives back the process's.
class TextEncoding {
 public:
  explicit TextEncoding(bool utf8) : before_(Utf8Text()) { SetUtf8Text(utf8); }
  ~TextEncoding() { SetUtf8Text(before_); }
  TextEncoding(const TextEncoding&) = delete;
  TextEncoding& operator=(const TextEncoding&) = delete;

 private:
  bool before_;
};

TEST(DisplayTextTest, DecodesCharactersAndKeepsStrayBytes) {
  const TextEncoding utf8(true);
  const struct {
    std::string bytes;
    std::u32string codes;
  } cases[] = {
      {"caf\xc3\xa9", U"caf\u00e9"},
      {"\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd", U"\u041f\u043b\u0430\u043d"},  // Plan, in Russian
      {"a\xff"
       "b",
       std::u32string{U'a', 0xdcff, U'b'}},                      // not UTF-8
      {"\xc3", std::u32string{0xdcc3}},                          // cut off
      {"\xe0\x80\xaf", std::u32string{0xdce0, 0xdc80, 0xdcaf}},  // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes), c.codes) << c.bytes;
    EXPECT_EQ(EncodeText(DecodeText(c.bytes)), c.bytes);
    EXPECT_EQ(TextWidth(c.bytes), static_cast<int>(c.codes.size()));
  }
  EXPECT_EQ(ByteOfColumn("caf\xc3\xa9 x", 4), 5u);
  EXPECT_EQ(ColumnOfByte("caf\xc3\xa9 x", 5), 4);
}

TEST(DisplayTextTest, OtherLocalesKeepBytes) {
  const TextEncoding bytes(false);
  EXPECT_EQ(TextWidth("caf\xc3\xa9"), 5);
  EXPECT_EQ(DecodeText("\x8f\xab"), (std::u32string{0x8f, 0xab}));
  EXPECT_EQ(EncodeText(DecodeText("\x8f\xab")), "\x8f\xab");
}

TEST(DisplayTextTest, BlockColumnsCountCharactersAndTheModuleGetsBytes) {
  // "café" and a tab before the statement: the block 1:7-1:27 is the
  // statement whole (a tab is one column, é one).
  const std::string line = "caf\xc3\xa9 \tselect ename from emp";
  for (const bool utf8 : {true, false}) {
    const TextEncoding encoding(utf8);
    EditorText editor(line + "\n");
    BlockSpec block;
    std::string error;
    ASSERT_TRUE(ParseBlock("1:7-1:27", false, block, error)) << error;
    ASSERT_TRUE(editor.Select(block, error)) << error;
    EditorGetString answer{};
    answer.StringNumber = 0;
    ASSERT_EQ(editor.Control(kEditorGetString, &answer), 1);
    EXPECT_EQ(std::string(answer.StringText, static_cast<std::size_t>(answer.StringLength)), line);
    const std::string selected(answer.StringText + answer.SelStart,
                               static_cast<std::size_t>(answer.SelEnd - answer.SelStart));
    EXPECT_EQ(selected, utf8 ? "select ename from emp" : "\tselect ename from em") << utf8;
  }
  // Past a short line's end the columns go on as bytes past it.
  const TextEncoding utf8(true);
  EditorText editor("\xc3\xa9\nabcdefgh\n");
  BlockSpec block;
  std::string error;
  ASSERT_TRUE(ParseBlock("1:4-2:6", true, block, error));
  ASSERT_TRUE(editor.Select(block, error));
  int start = 0, end = 0;
  editor.Selection(0, start, end);
  EXPECT_EQ(start, 4);  // é is two bytes, then column 2 and 3 past its end
  EXPECT_EQ(end, 7);
}

TEST(DisplayTextTest, TheScreenShowsOneCharacterACell) {
  const TextEncoding utf8(true);
  Screen screen(8, 1);
  screen.PutText(0, 0, "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd \x01\xff", Style::Box);
  EXPECT_EQ(screen.At(0, 0).ch, U'\u041f');
  EXPECT_EQ(screen.At(4, 0).ch, U' ');
  EXPECT_EQ(screen.At(5, 0).ch, U'?');  // a control character
  EXPECT_EQ(screen.At(6, 0).ch, U'?');  // a stray byte
  EXPECT_EQ(screen.Rows()[0], "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd ?? ");
}

TEST(DisplayTextTest, BoxesAreAsWideAsTheirCharacters) {
  const TextEncoding utf8(true);
  MessageBoxSpec box;
  box.title = "\xd0\x9a\xd0\xb5\xd1\x81\xd1\x82\xd1\x80\xd0\xb8\xd0\xbd";  // 7 letters
  box.lines = {"\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd"};
  box.buttons = {"&\xd0\x94\xd0\xb0"};  // a Cyrillic hot key
  const std::vector<std::string> rows = RenderMessageBox(box, false);
  ASSERT_EQ(rows.size(), 4u);
  for (const std::string& row : rows)
    EXPECT_EQ(TextWidth(row), 13) << row;  // the title, two blanks, two padding cells, the frame
  EXPECT_EQ(rows[0], "+= \xd0\x9a\xd0\xb5\xd1\x81\xd1\x82\xd1\x80\xd0\xb8\xd0\xbd =+");

  // The hot key is typed as one key of two bytes, in either case.
  Key key;
  EXPECT_EQ(DecodeKey("\xd0\xb4", false, key), 2u);
  EXPECT_EQ(key.code, KeyCode::Char);
  MessageBoxView view(box, 80, 25);
  EXPECT_TRUE(view.HandleKey(key));
  EXPECT_EQ(view.Result(), 0);
  EXPECT_EQ(DecodeKey("\xd0", false, key), 0u);  // the rest is still coming
}

}  // namespace
}  // namespace kestrin::console
