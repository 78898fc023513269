// The text of the POSIX registry file: the export forms it reads besides the
// ones it writes.
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "platform/posix/RegistryText.h"

namespace kestrin::test {
namespace {

TEST(RegistryTextTest, ReadsTheExportFormsItDoesNotWriteItself) {
  RegistryContents contents;
  ASSERT_TRUE(
      ParseRegistryText("\n  REGEDIT4  \r\n"
                        "[HKEY_CURRENT_USER\\A]\n"
                        "\"x\" =\tDWORD:2A\n"
                        "\"y\"=HEX(3): 1 , ff ,\\\n"
                        "\t  0a\n"
                        "@=\"d\"\n"
                        "[hkey_current_user\\a]\n"
                        "\"X\"=\"later wins\"\n"
                        "\"e\"=\"\\\\\\\"\"\n",
                        contents));
  ASSERT_EQ(contents.keys.size(), 1u);
  const auto& v = contents.keys[0].values;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].name, "x");
  EXPECT_EQ(v[0].type, kRegSz);
  EXPECT_EQ(v[0].data, std::string("later wins", 11));
  EXPECT_EQ(v[1].type, 3u);
  EXPECT_EQ(v[1].data, "\x01\xff\x0a");
  EXPECT_EQ(v[2].name, "");
  EXPECT_EQ(v[3].data, std::string("\\\"", 3));

  for (const char* empty : {"", "\n \r\n", "REGEDIT4", "\xEF\xBB\xBF"}) {
    contents.keys.push_back({});
    EXPECT_TRUE(ParseRegistryText(empty, contents)) << empty;
    EXPECT_TRUE(contents.keys.empty()) << empty;
  }
}

}  // namespace
}  // namespace kestrin::test
