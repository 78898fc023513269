// The conversions between the native host's UTF-16 and the core's UTF-8:
// every character kept, ill-formed input replaced, and nothing written past
// the buffer when a text does not fit.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "text/Utf16.h"

namespace kestrin {
namespace {

struct Case {
  std::u16string utf16;
  std::string utf8;
};

TEST(Utf16Test, ConvertsEveryCharacterBothWays) {
  const Case cases[] = {
      {u"", ""},
      {u"select 1", "select 1"},
      {u"Привет, café", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, caf\xC3\xA9"},
      {u"\u20AC\uFFFD", "\xE2\x82\xAC\xEF\xBF\xBD"},
      {u"\U0001F600x", "\xF0\x9F\x98\x80x"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    std::array<char, 64> narrow{};
    const ConvertedText a = Utf16ToUtf8(c.utf16.data(), c.utf16.size(), narrow.data(), 64);
    EXPECT_FALSE(a.Cut);
    EXPECT_EQ(std::string(narrow.data(), a.Length), c.utf8);
    EXPECT_EQ(narrow[a.Length], '\0');

    std::array<char16_t, 64> wide{};
    const ConvertedText b = Utf8ToUtf16(c.utf8.data(), c.utf8.size(), wide.data(), 64);
    EXPECT_FALSE(b.Cut);
    EXPECT_EQ(std::u16string(wide.data(), b.Length), c.utf16);
    EXPECT_EQ(wide[b.Length], u'\0');
  }
}

TEST(Utf16Test, IllFormedInputBecomesTheReplacementCharacter) {
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
  std::array<char, 32> narrow{};
  const ConvertedText a = Utf16ToUtf8(lone, 4, narrow.data(), narrow.size());
  EXPECT_EQ(std::string(narrow.data(), a.Length),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");

  const struct {
    std::string utf8;
    std::u16string utf16;
  } bad[] = {
      {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong
      {"a\xE2\x82", u"a\uFFFD\uFFFD"},                    // cut short
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF", u"\uFFFD"},
  };
  for (const auto& c : bad) {
    std::array<char16_t, 16> wide{};
    const ConvertedText b = Utf8ToUtf16(c.utf8.data(), c.utf8.size(), wide.data(), wide.size());
    EXPECT_EQ(std::u16string(wide.data(), b.Length), c.utf16) << c.utf8;
  }
}

TEST(Utf16Test, ATextThatDoesNotFitIsCutAtACharactersEndWithinTheBuffer) {
  // "аб" is four bytes; with room for three and the terminator only "а" fits.
  std::array<char, 6> narrow;
  narrow.fill('#');
  const ConvertedText a = Utf16ToUtf8(u"аб", 2, narrow.data(), 4);
  EXPECT_TRUE(a.Cut);
  EXPECT_EQ(std::string(narrow.data(), a.Length), "\xD0\xB0");
  EXPECT_EQ(narrow[2], '\0');
  EXPECT_EQ(narrow[4], '#');

  std::array<char16_t, 4> wide;
  wide.fill(u'#');
  const ConvertedText b = Utf8ToUtf16("x\xF0\x9F\x98\x80", 5, wide.data(), 3);
  EXPECT_TRUE(b.Cut);  // the pair needs two units, one is left
  EXPECT_EQ(std::u16string(wide.data(), b.Length), u"x");
  EXPECT_EQ(wide[1], u'\0');
  EXPECT_EQ(wide[3], u'#');

  EXPECT_TRUE(Utf16ToUtf8(u"a", 1, narrow.data(), 0).Cut);
  EXPECT_TRUE(Utf8ToUtf16("a", 1, wide.data(), 0).Cut);
}

}  // namespace
}  // namespace kestrin
