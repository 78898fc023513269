#include "LanguageFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fakes/FakeHost.h"
#include "host/Messages.h"

namespace kestrin::lang {
namespace {

TEST(LanguageFileTest, TakesTheQuotedTextOfEveryMessageLineInOrder) {
  const std::string content =
      "\xEF\xBB\xBF.Language=English,English\r\n"
      "// a comment \"with quotes\"\r\n"
      "\r\n"
      "\"OK\"\r\n"
      "  \"&Explain\"\n"
      "\"He said \"hi\"\"\n"
      "\"\"\n"
      "\"unterminated\r\n"
      "\t\"last, without a line end\"";
  EXPECT_EQ(ParseLanguageFile(content),
            (std::vector<std::string>{"OK", "&Explain", "He said \"hi\"", "", "unterminated",
                                      "last, without a line end"}));
  EXPECT_TRUE(ParseLanguageFile("").empty());
  EXPECT_TRUE(ParseLanguageFile("\xEF\xBB\xBF").empty());
}

TEST(LanguageFileTest, ReadsAFileAndSaysWhyOneWillNotDo) {
  const std::string english = test::EnglishLanguageFile();
  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(ReadLanguageFile(english, kMessageCount, messages, error)) << error;
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(kMessageCount));

  EXPECT_FALSE(ReadLanguageFile(english, kMessageCount + 1, messages, error));
  EXPECT_NE(error.find("holds " + std::to_string(kMessageCount) + " messages; " +
                       std::to_string(kMessageCount + 1) + " are needed"),
            std::string::npos)
      << error;
  EXPECT_FALSE(ReadLanguageFile("/nonexistent/kestrin.lng", 1, messages, error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// The English file holds a text for every message number the module has,
// with a placeholder exactly where the module formats one in.
TEST(LanguageFileTest, TheEnglishFileHoldsEveryMessageWithItsPlaceholders) {
  std::vector<std::string> texts;
  std::string error;
  ASSERT_TRUE(ReadLanguageFile(test::EnglishLanguageFile(), kMessageCount, texts, error)) << error;
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(kMessageCount));
  const auto text = [&texts](Msg msg) { return texts[static_cast<std::size_t>(msg)]; };
  EXPECT_EQ(text(Msg::Ok), "OK");
  EXPECT_EQ(text(Msg::Title), "Kestrin");

  const std::regex oneInteger("^[^%]*%[-+ #0]*[0-9]*[diu][^%]*$");
  for (Msg formatted : {Msg::OracleErrorCode, Msg::ReportNameFailed})
    EXPECT_TRUE(std::regex_match(text(formatted), oneInteger)) << text(formatted);
  for (int n = 0; n < kMessageCount; ++n) {
    const Msg msg = static_cast<Msg>(n);
    if (msg != Msg::OracleErrorCode && msg != Msg::ReportNameFailed) {
      EXPECT_EQ(text(msg).find('%'), std::string::npos) << n;
    }
    EXPECT_FALSE(text(msg).empty()) << n;
  }
  // The word goes into SQL as it is.
  EXPECT_TRUE(std::regex_match(text(Msg::TableWord), std::regex("^[A-Za-z]+$")))
      << text(Msg::TableWord);
}

}  // namespace
}  // namespace kestrin::lang
