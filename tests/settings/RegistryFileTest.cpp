// The POSIX registry's keys and values under the settings store: the bytes a
// save leaves in the file, what a hand-written file gives, what survives a
// save, and how keys and names are found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/posix/RegistryFile.h"
#include "settings/RegistryFixture.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

class RegistryFileTest : public RegistryFolderTest {};

void FillSettings(RunState& s) {
  SetText(s.Alias, "prod");
  SetText(s.User, "scott");
  SetText(s.PlanTable, "plan_table");
  SetText(s.SkipSymbols, "\"\\;");
  SetText(s.EndLineComments, "//,--");
  s.BuildIfNotExist = 1;
  s.DropAfterUse = 0;
  s.AutoDisconnect = 42;
}

TEST_F(RegistryFileTest, ASaveWritesTheEightValuesAsARegistryExportForTheOwnerOnly) {
  const mode_t oldMask = ::umask(022);
  RealModule m;
  FillSettings(m.State());
  SaveSettings(m.module);
  ::umask(oldMask);

  EXPECT_EQ(ReadFile(path_),
            "REGEDIT4\n"
            "\n" +
                kSection +
                "\n"
                "\"Alias\"=\"prod\"\n"
                "\"User\"=\"scott\"\n"
                "\"PlanTable\"=\"plan_table\"\n"
                "\"BuildIfNotExist\"=dword:00000001\n"
                "\"DropAfterUse\"=dword:00000000\n"
                "\"SkipSymbols\"=\"\\\"\\\\;\"\n"
                "\"AutoDisconnect\"=dword:0000002a\n"
                "\"EndLineComments\"=\"//,--\"\n"
                "\n");
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
  ASSERT_EQ(::stat((path_ + ".lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The stored sizes: texts with their terminator, numbers four bytes.
  RegistryFile file(path_);
  void* key = file.OpenKey("Software\\Far\\Plugins\\Kestrin");
  ASSERT_NE(key, nullptr);
  const std::vector<std::tuple<const char*, std::uint32_t, std::uint32_t>> sizes = {
      {"Alias", kRegSz, 5},           {"User", kRegSz, 6},
      {"PlanTable", kRegSz, 11},      {"SkipSymbols", kRegSz, 4},
      {"EndLineComments", kRegSz, 6}, {"BuildIfNotExist", kRegDword, 4},
      {"DropAfterUse", kRegDword, 4}, {"AutoDisconnect", kRegDword, 4}};
  for (const auto& [name, type, size] : sizes) {
    std::uint32_t gotType = 0;
    std::uint32_t gotSize = 0;
    EXPECT_TRUE(file.QueryValue(key, name, &gotType, nullptr, &gotSize)) << name;
    EXPECT_EQ(gotType, type) << name;
    EXPECT_EQ(gotSize, size) << name;
  }
  file.CloseKey(key);

  // And the next process reads them back.
  RealModule next;
  LoadSettings(next.module);
  EXPECT_EQ(View(next.State().Alias), "prod");
  EXPECT_EQ(View(next.State().SkipSymbols), "\"\\;");
  EXPECT_EQ(next.State().AutoDisconnect, 42);
}

TEST_F(RegistryFileTest, NoPasswordReachesTheRegistryFile) {
  const std::string password = "Zq7-distinctive-Pa55";
  RealModule m;
  LoadSettings(m.module);
  SetText(m.State().Password, password);
  SetText(m.State().ConnectString, "scott/" + password + "@prod");
  SaveSettings(m.module);
  LoadSettings(m.module);
  SaveSettings(m.module);
  const std::string bytes = ReadFile(path_);
  EXPECT_NE(bytes.find("\"User\"=\"scott\""), std::string::npos);
  EXPECT_EQ(bytes.find(password), std::string::npos);
  EXPECT_EQ(bytes.find("Password"), std::string::npos);
}

TEST_F(RegistryFileTest, HandWrittenValuesReadAsTheStoreDefinesThem) {
  struct Case {
    const char* what;
    std::string lines;
    std::string user, planTable, alias;
    std::int32_t drop;
  };
  const std::string all =
      "\"Alias\"=\"prod\"\n\"PlanTable\"=\"my_plan\"\n\"SkipSymbols\"=\"'\"\n"
      "\"EndLineComments\"=\"#\"\n\"BuildIfNotExist\"=dword:00000000\n"
      "\"DropAfterUse\"=dword:00000003\n\"AutoDisconnect\"=dword:00000000\n";
  const std::vector<Case> cases = {
      {"only User missing", all, "scott", "my_plan", "prod", 3},
      {"User stored as the dword 65", all + "\"User\"=dword:00000041\n", "A", "my_plan", "prod", 3},
      {"a PlanTable of 600 bytes",
       "\"User\"=\"hr\"\n\"PlanTable\"=\"" + std::string(599, 'x') + "\"\n", "hr", "plan_table", "",
       0},
      {"a text without its terminator, a one-byte number",
       "\"User\"=hex(1):68,72\n\"DropAfterUse\"=hex(4):05\n", "hr", "plan_table", "", 5},
  };
  for (const auto& c : cases) {
    WriteSettingsFile(c.lines);
    RealModule m;
    LoadSettings(m.module);
    EXPECT_EQ(View(m.State().User), c.user) << c.what;
    EXPECT_EQ(View(m.State().PlanTable), c.planTable) << c.what;
    EXPECT_EQ(View(m.State().Alias), c.alias) << c.what;
    EXPECT_EQ(m.State().DropAfterUse, c.drop) << c.what;
  }
  // In the first case the other seven were read.
  WriteSettingsFile(all);
  RealModule m;
  LoadSettings(m.module);
  EXPECT_EQ(View(m.State().SkipSymbols), "'");
  EXPECT_EQ(View(m.State().EndLineComments), "#");
  EXPECT_EQ(m.State().BuildIfNotExist, 0);
  EXPECT_EQ(m.State().AutoDisconnect, 0);
}

TEST_F(RegistryFileTest, ExactDataBytesAndSizesSurviveTheFile) {
  const std::vector<RegistryEntry> values = {
      {"plain", kRegSz, std::string("text \t\xE9\xFF \"q\" \\ end") + '\0'},
      {"unterminated", kRegSz, "abc"},
      {"inner nul", kRegSz, std::string("a\0b\0", 4)},
      {"line ends", kRegSz, std::string("a\r\nb", 4) + '\0'},
      {"empty text", kRegSz, ""},
      {"", kRegSz, std::string("unnamed", 8)},
      {"dword", kRegDword, std::string("\x78\x56\x34\x12", 4)},
      {"short dword", kRegDword, "\x01"},
      {"binary", 3, std::string("\0\1\2\xFF", 4)},
      {"empty binary", 3, ""},
      {"odd type", 0x12345, "z"},
      {"name with \"quotes\" and \\", kRegSz, std::string("v", 2)},
      {"long", kRegSz, std::string(600, '\x07')},
  };
  {
    RegistryFile file(path_);
    void* key = file.CreateKey("Software\\Far\\Plugins\\Kestrin");
    ASSERT_NE(key, nullptr);
    for (const auto& v : values)
      EXPECT_TRUE(file.SetValue(key, v.name.c_str(), v.type, v.data.data(),
                                static_cast<std::uint32_t>(v.data.size())))
          << v.name;
    // A name a line cannot hold is refused.
    EXPECT_FALSE(file.SetValue(key, "two\nlines", kRegSz, "", 1));
    file.CloseKey(key);
  }
  RegistryFile file(path_);
  void* key = file.OpenKey("Software\\Far\\Plugins\\Kestrin");
  ASSERT_NE(key, nullptr);
  for (const auto& v : values) {
    std::string data(700, '?');
    std::uint32_t type = 0;
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(file.QueryValue(key, v.name.c_str(), &type, data.data(), &size)) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(data.substr(0, size), v.data) << v.name;
  }
  // Data larger than the destination is not copied at all.
  std::string small(599, '?');
  std::uint32_t size = static_cast<std::uint32_t>(small.size());
  std::uint32_t type = 0;
  EXPECT_FALSE(file.QueryValue(key, "long", &type, small.data(), &size));
  EXPECT_EQ(small, std::string(599, '?'));
  EXPECT_EQ(size, 599u);
  EXPECT_FALSE(file.QueryValue(key, "missing", &type, small.data(), &size));
  file.CloseKey(key);

  const std::string text = ReadFile(path_);
  for (const char* line :
       {"\"unterminated\"=hex(1):61,62,63\n", "\"dword\"=dword:12345678\n",
        "\"binary\"=hex:00,01,02,ff\n", "\"empty binary\"=hex:\n", "\"empty text\"=hex(1):\n",
        "@=\"unnamed\"\n", "\"odd type\"=hex(12345):7a\n",
        "\"name with \\\"quotes\\\" and \\\\\"=\"v\"\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Long lists are wrapped within 80 columns, continued after ",\".
  std::istringstream lines(text);
  std::string line;
  int continued = 0;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("  ", 0) == 0)
      ++continued;
  }
  EXPECT_GT(continued, 20);
}

TEST_F(RegistryFileTest, ASaveKeepsEveryKeyAndValueItDidNotWrite) {
  fs::create_directories(folder_);
  WriteFile(path_,
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "; kept by hand\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
            "\"Shared\"=dword:00000007\r\n\r\n"
            "[hkey_current_user\\software\\far\\plugins\\kestrin]\r\n"
            "\"user\" = \"hr\"\r\n"
            "\"Theme\"=hex(2):25,00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Far\\Plugins\\Kestrin\\Sub]\r\n"
            "\"Deep\"=hex:01,\\\r\n"
            "  02\r\n");
  RealModule m;
  LoadSettings(m.module);
  EXPECT_EQ(View(m.State().User), "hr");
  SetText(m.State().User, "scott");
  SaveSettings(m.module);

  RegistryContents saved;
  ASSERT_TRUE(ParseRegistryText(ReadFile(path_), saved));
  ASSERT_EQ(saved.keys.size(), 3u);
  EXPECT_EQ(saved.keys[0].path, "HKEY_LOCAL_MACHINE\\Software\\Other");
  ASSERT_EQ(saved.keys[0].values.size(), 1u);
  EXPECT_EQ(saved.keys[0].values[0].data, std::string("\7\0\0\0", 4));
  // Our key keeps its spelling, its other value, and one User written over.
  const RegistrySection& ours = saved.keys[1];
  EXPECT_EQ(ours.path, "hkey_current_user\\software\\far\\plugins\\kestrin");
  ASSERT_EQ(ours.values.size(), 9u);
  EXPECT_EQ(ours.values[0].name, "user");
  EXPECT_EQ(ours.values[0].data, std::string("scott", 6));
  EXPECT_EQ(ours.values[1].name, "Theme");
  EXPECT_EQ(ours.values[1].type, 2u);
  EXPECT_EQ(ours.values[1].data, std::string("%\0", 2));
  EXPECT_EQ(saved.keys[2].values.at(0).data, "\x01\x02");
}

TEST_F(RegistryFileTest, AValueAddedBySomeoneElseSinceTheLoadIsKept) {
  RealModule m;
  LoadSettings(m.module);
  WriteSettingsFile("\"Added\"=\"later\"");
  SaveSettings(m.module);
  RegistryContents saved;
  ASSERT_TRUE(ParseRegistryText(ReadFile(path_), saved));
  ASSERT_EQ(saved.keys.size(), 1u);
  ASSERT_EQ(saved.keys[0].values.size(), 9u);
  EXPECT_EQ(saved.keys[0].values[0].name, "Added");
}

TEST_F(RegistryFileTest, AValueWrittenByAnotherWhileAKeyIsOpenIsKept) {
  WriteSettingsFile("\"User\"=\"hr\"");
  RegistryFile mine(path_);
  void* key = mine.CreateKey("Software\\Far\\Plugins\\Kestrin");
  ASSERT_NE(key, nullptr);
  // Another process changes the file while the key is open.
  {
    RegistryFile other(path_);
    void* theirs = other.CreateKey("Software\\Far\\Plugins\\Kestrin");
    ASSERT_NE(theirs, nullptr);
    ASSERT_TRUE(other.SetValue(theirs, "Theirs", kRegSz, "t", 2));
    other.CloseKey(theirs);
  }
  ASSERT_TRUE(mine.SetValue(key, "Mine", kRegSz, "m", 2));
  // What the other wrote is seen through the open key after the change.
  std::uint32_t type = 0;
  char data[2];
  std::uint32_t size = sizeof data;
  EXPECT_TRUE(mine.QueryValue(key, "Theirs", &type, data, &size));
  mine.CloseKey(key);

  RegistryContents saved;
  ASSERT_TRUE(ParseRegistryText(ReadFile(path_), saved));
  ASSERT_EQ(saved.keys.size(), 1u);
  std::vector<std::string> names;
  for (const RegistryEntry& value : saved.keys[0].values)
    names.push_back(value.name);
  EXPECT_EQ(names, (std::vector<std::string>{"User", "Theirs", "Mine"}));
}

TEST_F(RegistryFileTest, KeysAndNamesAreFoundWithoutRegardToCase) {
  WriteSettingsFile("\"USER\"=\"hr\"");
  RegistryFile file(path_);
  // A key above one in the file exists, with no values of its own.
  void* above = file.OpenKey("software\\FAR");
  ASSERT_NE(above, nullptr);
  std::uint32_t type = 0;
  std::uint32_t size = 4;
  char data[4];
  EXPECT_FALSE(file.QueryValue(above, "User", &type, data, &size));
  file.CloseKey(above);
  EXPECT_EQ(file.OpenKey("Software\\Fa"), nullptr);
  EXPECT_EQ(file.OpenKey("Software\\Far\\Plugins\\Kestrin\\Below"), nullptr);
  for (const char* bad : {"", "\\Software", "Software\\", "Software\\\\Far", "Soft\nware"}) {
    EXPECT_EQ(file.OpenKey(bad), nullptr) << bad;
    EXPECT_EQ(file.CreateKey(bad), nullptr) << bad;
  }

  void* key = file.OpenKey("SOFTWARE\\far\\Plugins\\kestrin");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(file.QueryValue(key, "user", &type, data, &size));
  EXPECT_EQ(std::string(data, size), std::string("hr", 3));
  // A key opened for queries takes no values.
  EXPECT_FALSE(file.SetValue(key, "User", kRegSz, "x", 2));
  file.CloseKey(key);
}

}  // namespace
}  // namespace kestrin::test
