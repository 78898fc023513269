// The conversions between UTF-8 and the character sets a version-7 client
// takes its text in: which set NLS_LANG names, each set's bytes for its own
// characters (from the published code pages), the refusal of a character a
// set lacks, and the way back cut to a buffer at a whole character.
#include "oracle/ClientCharacterSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace kestrin {
namespace {

using Set = ClientCharacterSet;

struct NlsCase {
  const char* value;
  std::optional<Set> set;  // nullopt: refused
};

TEST(ClientCharacterSetTest, NlsLangNamesTheSetAfterItsLastDot) {
  const NlsCase cases[] = {
      {"AMERICAN_AMERICA.WE8MSWIN1252", Set::WeMsWin1252},
      {"russian_cis.cl8mswin1251", Set::ClMsWin1251},
      {"RUSSIAN_RUSSIA.RU8PC866", Set::RuPc866},
      {"GERMAN_GERMANY.WE8ISO8859P1", Set::WeIso8859P1},
      {".AL32UTF8", Set::Al32Utf8},
      {"AMERICAN_AMERICA.UTF8", Set::Utf8},
      {"AMERICAN_AMERICA.US7ASCII", Set::Us7Ascii},
      {"", Set::Us7Ascii},
      {"AMERICAN_AMERICA", Set::Us7Ascii},
      {"JAPANESE_JAPAN.JA16SJIS", std::nullopt},
      {"AMERICAN_AMERICA.WE8MSWIN125", std::nullopt},
      {"AMERICAN_AMERICA.AL16UTF16", std::nullopt},
  };
  for (const NlsCase& c : cases) {
    Set set = Set::RuPc866;
    const bool known = CharacterSetOfNlsLang(c.value, set);
    EXPECT_EQ(known, c.set.has_value()) << c.value;
    EXPECT_EQ(set, c.set.value_or(Set::RuPc866)) << c.value;
  }
  EXPECT_STREQ(CharacterSetName(Set::ClMsWin1251), "CL8MSWIN1251");
}

struct EncodeCase {
  Set set;
  const char* utf8;
  std::optional<std::string> bytes;  // nullopt: refused, a character the set lacks
};

// Ёлка, café, €, №, ß and an emoji, in each set that has them; each refused
// where the set lacks it.
TEST(ClientCharacterSetTest, EachSetCarriesItsOwnCharactersAndRefusesOthers) {
  const EncodeCase cases[] = {
      {Set::Us7Ascii, "select 1 from dual", "select 1 from dual"},
      {Set::Us7Ascii, "caf\xC3\xA9", std::nullopt},
      {Set::WeMsWin1252, "caf\xC3\xA9 \xE2\x82\xAC \xC3\x9F", "caf\xE9 \x80 \xDF"},
      {Set::WeMsWin1252, "\xD0\x81", std::nullopt},
      {Set::ClMsWin1251, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x84\x96 \xE2\x82\xAC",
       "\xA8\xEB\xEA\xE0 \xB9 \x88"},
      {Set::ClMsWin1251, "caf\xC3\xA9", std::nullopt},
      {Set::RuPc866, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xD0\xAF\xD1\x8F \xE2\x84\x96",
       "\xF0\xAB\xAA\xA0 \x9F\xEF \xFC"},
      {Set::RuPc866, "\xE2\x82\xAC", std::nullopt},
      {Set::WeIso8859P1, "caf\xC3\xA9 \xC2\xA0\xC3\xBF", "caf\xE9 \xA0\xFF"},
      {Set::WeIso8859P1, "\xE2\x82\xAC", std::nullopt},
      {Set::Al32Utf8, "\xD0\x81 caf\xC3\xA9 \xF0\x9F\x98\x80",
       "\xD0\x81 caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {Set::Utf8, "\xD0\x81 caf\xC3\xA9", "\xD0\x81 caf\xC3\xA9"},
      {Set::Utf8, "\xF0\x9F\x98\x80", std::nullopt},
      // Not UTF-8 at all: a cut sequence, an overlong slash, a surrogate.
      {Set::WeMsWin1252, "caf\xC3", std::nullopt},
      {Set::Al32Utf8, "\xC0\xAF", std::nullopt},
      {Set::ClMsWin1251, "\xED\xA0\x80", std::nullopt},
  };
  for (const EncodeCase& c : cases) {
    std::array<char, 64> out{};
    out.fill('x');
    const Encoding result = EncodeFromUtf8(c.set, c.utf8, out.data(), out.size());
    SCOPED_TRACE(std::string(CharacterSetName(c.set)) + " " + c.utf8);
    if (!c.bytes) {
      EXPECT_EQ(result, Encoding::NotInSet);
      EXPECT_STREQ(out.data(), "");
      continue;
    }
    ASSERT_EQ(result, Encoding::Done);
    EXPECT_EQ(std::string(out.data()), *c.bytes);

    // And back: the same UTF-8.
    DecodeToUtf8InPlace(c.set, out.data(), out.size());
    EXPECT_EQ(std::string(out.data()), c.utf8);
  }
}

TEST(ClientCharacterSetTest, ATextThatDoesNotFitIsRefusedWholeNeverWrittenPast) {
  std::array<char, 5> out{};
  out.fill('x');
  EXPECT_EQ(EncodeFromUtf8(Set::ClMsWin1251, "abcde", out.data(), 4), Encoding::TooLong);
  EXPECT_STREQ(out.data(), "");
  EXPECT_EQ(out[4], 'x');
  EXPECT_EQ(EncodeFromUtf8(Set::Al32Utf8, "ab\xD0\x81", out.data(), 4), Encoding::TooLong);
  EXPECT_EQ(EncodeFromUtf8(Set::ClMsWin1251, "abcd", out.data(), 5), Encoding::Done);
  EXPECT_STREQ(out.data(), "abcd");
}

struct DecodeCase {
  Set set;
  std::string bytes;  // in the buffer, NUL-terminated unless it fills it
  std::size_t capacity;
  std::string utf8;
};

// Converted in place, a text grows; what does not fit with its NUL is cut
// at a whole character. A byte the set does not define becomes U+FFFD.
TEST(ClientCharacterSetTest, TheWayBackIsCutToTheBufferAtAWholeCharacter) {
  const DecodeCase cases[] = {
      {Set::ClMsWin1251, "\xC0\xC1\xC2\xC3\xC4", 8, "\xD0\x90\xD0\x91\xD0\x92"},
      {Set::ClMsWin1251, "\xC0\xC1\xC2", 7, "\xD0\x90\xD0\x91\xD0\x92"},
      {Set::RuPc866, "a\x80", 3, "a"},
      {Set::WeMsWin1252, "\x81", 4, "\xEF\xBF\xBD"},
      {Set::Us7Ascii, "a\xE9", 8, "a\xEF\xBF\xBD"},
      {Set::WeIso8859P1, "abc", 3, "ab"},  // no terminator: counts as full
      {Set::Al32Utf8, "a\xD0\x81", 3, "a"},
      {Set::Al32Utf8, "ab\xD0\x81", 5, "ab\xD0\x81"},
  };
  for (const DecodeCase& c : cases) {
    std::array<char, 16> buffer{};
    buffer.fill('x');
    std::memcpy(buffer.data(), c.bytes.data(), c.bytes.size());
    if (c.bytes.size() < c.capacity)
      buffer[c.bytes.size()] = '\0';
    DecodeToUtf8InPlace(c.set, buffer.data(), c.capacity);
    SCOPED_TRACE(std::string(CharacterSetName(c.set)) + " capacity " + std::to_string(c.capacity));
    EXPECT_EQ(std::string(buffer.data()), c.utf8);
    EXPECT_EQ(buffer[c.capacity], 'x');  // nothing written past the buffer
  }
}

}  // namespace
}  // namespace kestrin
