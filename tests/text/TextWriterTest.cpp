#include "text/TextWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kestrin {
namespace {

TEST(TextWriterTest, NeverWritesPastItsBufferAndKeepsRoomForTheTerminator) {
  std::array<char, 8> guarded{};
  guarded.fill('#');
  TextWriter w(guarded.data(), 5);
  EXPECT_TRUE(w.Append("ab"));
  EXPECT_FALSE(w.Append("cdef"));
  w.AppendNul();
  EXPECT_STREQ(guarded.data(), "abcd");
  EXPECT_TRUE(w.Overflowed());
  EXPECT_EQ(guarded[5], '#');
  w.Reset();
  EXPECT_FALSE(w.Overflowed());
  EXPECT_EQ(w.Position(), 0u);
}

struct FormatCase {
  const char* format;
  std::int64_t value;
  const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << '"' << c.format << '"';
}

class FormattedIntegerTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormattedIntegerTest, FillsOnlyOneIntegerConversion) {
  std::array<char, 128> buffer{};
  TextWriter w(buffer.data(), buffer.size());
  w.AppendFormattedInteger(GetParam().format, GetParam().value);
  w.AppendNul();
  EXPECT_STREQ(buffer.data(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormattedIntegerTest,
                         ::testing::Values(FormatCase{"Oracle error %d", 1017, "Oracle error 1017"},
                                           FormatCase{"code %u", -1, "code 4294967295"},
                                           FormatCase{"%05d|%x|%X", 42, "00042|%x|%X"},
                                           FormatCase{"100%% sure: %ld", 7, "100% sure: 7"},
                                           // Anything that is not an integer conversion stays text.
                                           FormatCase{"%s and %n then %d", 3, "%s and %n then 3"},
                                           FormatCase{"trailing %", 3, "trailing %"},
                                           FormatCase{"%99999d", 3, "%99999d"},
                                           FormatCase{"no placeholder", 3, "no placeholder"}));

// The writer formats integers itself; the C library's printf is the
// reference for every flag, width and precision it accepts.
TEST(TextWriterTest, FormatsIntegersAsPrintfDoes) {
  const std::int64_t values[] = {
      0, 1, -1, 7, -42, 1017, 65534, 2147483647, -2147483648LL, 4294967295, 4294967296LL + 5};
  int compared = 0;
  for (const char conversion : std::string_view("diuxXo")) {
    const bool isSigned = conversion == 'd' || conversion == 'i';
    // '#' changes only the hex and octal forms (with d, i and u it is undefined).
    for (const char* flags :
         {"", "-", "+", " ", "0", "-0", "+0", " 0", "+ ", "#", "#0", "-#", "#-0"}) {
      if (!isSigned && std::string_view(flags).find_first_of("+ ") != std::string_view::npos)
        continue;
      if (conversion != 'x' && conversion != 'X' && conversion != 'o' &&
          std::string_view(flags).find('#') != std::string_view::npos)
        continue;
      for (const char* width : {"", "1", "6", "12"}) {
        for (const char* precision : {"", ".", ".0", ".1", ".4", ".13"}) {
          const std::string format =
              std::string("<%") + flags + width + precision + conversion + ">";
          for (const std::int64_t value : values) {
            char expected[64];
            if (isSigned)
              std::snprintf(expected, sizeof expected, format.c_str(), static_cast<int>(value));
            else
              std::snprintf(expected, sizeof expected, format.c_str(),
                            static_cast<unsigned>(static_cast<std::uint32_t>(value)));
            std::array<char, 64> buffer{};
            TextWriter w(buffer.data(), buffer.size());
            EXPECT_TRUE(w.AppendFormattedInteger(format, value));
            w.AppendNul();
            EXPECT_STREQ(buffer.data(), expected) << format << " with " << value;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(TextWriterTest, AWideFieldIsCutAtTheBuffersEnd) {
  std::array<char, 12> guarded{};
  guarded.fill('#');
  TextWriter w(guarded.data(), 8);
  EXPECT_FALSE(w.AppendFormattedInteger("%999d", 5));
  w.AppendNul();
  EXPECT_STREQ(guarded.data(), "       ");
  EXPECT_EQ(guarded[8], '#');
}

TEST(TextWriterTest, PatternFillsEachPercentSInOrder) {
  std::array<char, 64> buffer{};
  TextWriter w(buffer.data(), buffer.size());
  w.AppendPattern("delete from %s where id = '%s' %s", {"t", "x"});
  w.AppendNul();
  EXPECT_STREQ(buffer.data(), "delete from t where id = 'x' %s");
}

}  // namespace
}  // namespace kestrin
