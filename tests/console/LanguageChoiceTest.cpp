// The console host's language: from --lang or the locale, read in the
// file's code page and shown in UTF-8 on a UTF-8 terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LanguageChoice.h"

namespace kestrin::console {
namespace {

TEST(LanguageChoiceTest, TakesTheOptionThenTheLocalesVariablesInTheirOrder) {
  const struct {
    std::string option;
    std::optional<std::string> all, messages, lang;
    std::string chosen;
  } cases[] = {
      {"", std::nullopt, std::nullopt, std::nullopt, "eng"},
      {"", std::nullopt, std::nullopt, "ru_RU.UTF-8", "rus"},
      {"", std::nullopt, std::nullopt, "C.UTF-8", "eng"},
      {"", std::nullopt, "ru_UA.KOI8-U", "en_GB.UTF-8", "rus"},
      {"", "de_DE.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", "eng"},
      {"", "ru", std::nullopt, std::nullopt, "rus"},
      {"rus", "en_US.UTF-8", std::nullopt, std::nullopt, "rus"},
      {"Russian", std::nullopt, std::nullopt, std::nullopt, "rus"},
      {"eng", std::nullopt, std::nullopt, "ru_RU.UTF-8", "eng"},
      {"/opt/far/Kestrin/kestrin_rus.lng", std::nullopt, std::nullopt, "C", ""},
  };
  for (const auto& c : cases) {
    LanguageRequest request;
    request.option = c.option;
    request.lcAll = c.all;
    request.lcMessages = c.messages;
    request.lang = c.lang;
    EXPECT_EQ(ChosenLanguage(request), c.chosen)
        << c.option << " " << c.all.value_or("-") << " " << c.messages.value_or("-") << " "
        << c.lang.value_or("-");
  }
}

TEST(LanguageChoiceTest, ConvertsCodePage866ToUtf8) {
  // "План" and "Ёё№" in code page 866, and ASCII as it is.
  EXPECT_EQ(Cp866ToUtf8("\x8f\xab\xa0\xad x"), "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd x");
  EXPECT_EQ(Cp866ToUtf8("\xf0\xf1\xfc"), "\xd0\x81\xd1\x91\xe2\x84\x96");
  EXPECT_EQ(Cp866ToUtf8("\xe0\xef\xc4\xff"), "\xd1\x80\xd1\x8f\xe2\x94\x80\xc2\xa0");
}

TEST(LanguageChoiceTest, ReadsARussianFileInItsCodePage) {
  const std::string path = ::testing::TempDir() + "kestrin_rus_test.lng";
  {
    std::ofstream out(path, std::ios::binary);
    out << ".Language=Russian,Russian (\x90\xe3\xe1\xe1\xaa\xa8\xa9)\r\n\r\n";
    out << "\"\x8f\xab\xa0\xad\"\r\n\"OK\"\r\n";
  }
  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(ReadMessages(path, 2, true, messages, error)) << error;
  EXPECT_EQ(messages, (std::vector<std::string>{"\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd", "OK"}));
  // Elsewhere the bytes stay as they are.
  ASSERT_TRUE(ReadMessages(path, 2, false, messages, error)) << error;
  EXPECT_EQ(messages[0], "\x8f\xab\xa0\xad");
  EXPECT_FALSE(ReadMessages(path, 3, true, messages, error));
  std::remove(path.c_str());
}

TEST(LanguageChoiceTest, LeavesAnEnglishFileAsItIs) {
  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(ReadMessages(KESTRIN_SOURCE_DIR "/lang/kestrin_eng.lng", 34, true, messages, error))
      << error;
  EXPECT_EQ(messages[33], "Kestrin");
}

}  // namespace
}  // namespace kestrin::console
