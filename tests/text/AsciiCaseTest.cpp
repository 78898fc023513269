#include "text/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin::test {
namespace {

// Only A-Z and a-z fold: the bytes next to them in ASCII and every byte of a
// national character set stay as they are.
TEST(AsciiCaseTest, FoldsLettersOnly) {
  std::string text = "Scott_Tiger@ORCL9 [`{\xC4\xE4";
  ToUpperAscii(text);
  EXPECT_EQ(text, "SCOTT_TIGER@ORCL9 [`{\xC4\xE4");
  ToLowerAscii(text);
  EXPECT_EQ(text, "scott_tiger@orcl9 [`{\xC4\xE4");
}

TEST(AsciiCaseTest, ComparesWithoutCaseOfLetters) {
  EXPECT_TRUE(SameIgnoringAsciiCase("Software\\Far\\Plugins", "SOFTWARE\\far\\plugins"));
  EXPECT_TRUE(SameIgnoringAsciiCase("", ""));
  EXPECT_FALSE(SameIgnoringAsciiCase("EMP", "EMP2"));
  EXPECT_FALSE(SameIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by 0x20, not letters
  EXPECT_FALSE(SameIgnoringAsciiCase("\xC4", "\xE4"));
}

}  // namespace
}  // namespace kestrin::test
