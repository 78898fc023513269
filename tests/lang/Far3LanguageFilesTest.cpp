// The native module's language files (lang/far3) against the 1.x module's
// (lang): UTF-8 with a byte order mark and FAR 3's header lines, and every
// message the same text as in the 1.x file of that language, which is read
// in its own code page (ASCII, code page 866) through a decoder of our own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LanguageFile.h"
#include "host/Messages.h"

namespace kestrin::lang {
namespace {

std::string ReadBytes(const std::string& relative) {
  std::ifstream in(std::string(KESTRIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code page 866: ASCII, the Cyrillic alphabet at 0x80-0xAF and 0xE0-0xEF,
// box drawing at 0xB0-0xDF, and the letters and signs of 0xF0-0xFF.
std::string DecodeCp866(const std::string& bytes) {
  static const char32_t kBoxDrawing[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
      0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
      0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  static const char32_t kHigh[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                     0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                     0x2116, 0x00A4, 0x25A0, 0x00A0};
  std::string out;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    char32_t c = b;
    if (b >= 0x80 && b <= 0xAF)
      c = 0x0410 + (b - 0x80);
    else if (b >= 0xB0 && b <= 0xDF)
      c = kBoxDrawing[b - 0xB0];
    else if (b >= 0xE0 && b <= 0xEF)
      c = 0x0440 + (b - 0xE0);
    else if (b >= 0xF0)
      c = kHigh[b - 0xF0];
    AppendUtf8(out, c);
  }
  return out;
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

struct Language {
  const char* legacyFile;
  bool cp866;
  const char* far3File;
  const char* far3Header;
};

TEST(Far3LanguageFilesTest, SayWhatThe1xFilesSayInFar3sForm) {
  const Language languages[] = {
      {"lang/kestrin_eng.lng", false, "lang/far3/kestrin_eng.lng", ".Language=English,English"},
      {"lang/kestrin_rus.lng", true, "lang/far3/kestrin_rus.lng",
       ".Language=Russian,\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.far3File);
    const std::string legacyBytes = ReadBytes(language.legacyFile);
    if (!language.cp866) {
      for (const char c : legacyBytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "the English 1.x file is ASCII";
    }
    const std::string legacy = language.cp866 ? DecodeCp866(legacyBytes) : legacyBytes;

    const std::string far3 = ReadBytes(language.far3File);
    ASSERT_EQ(far3.rfind("\xEF\xBB\xBF", 0), 0u) << "a UTF-8 byte order mark";
    EXPECT_EQ(FirstLine(far3.substr(3)), language.far3Header);

    const std::vector<std::string> expected = ParseLanguageFile(legacy);
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(kMessageCount));
    EXPECT_EQ(ParseLanguageFile(far3), expected);
  }
}

TEST(Far3LanguageFilesTest, TheCp866DecoderKnowsTheLettersAtBothEnds) {
  EXPECT_EQ(DecodeCp866("\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1 a"),
            "\xD0\x90\xD0\xAF\xD0\xB0\xD0\xBF\xD1\x80\xD1\x8F\xD0\x81\xD1\x91 a");
}

}  // namespace
}  // namespace kestrin::lang
