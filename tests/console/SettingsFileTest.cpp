#include "SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace kestrin::console {
namespace {

// A folder of the test's own, with a plain file in it.
struct Folder {
  Folder() {
    path = ::testing::TempDir() + "kestrin-settings-" + std::to_string(::getpid());
    ::mkdir(path.c_str(), 0700);
    std::ofstream(path + "/plain") << "x";
  }
  ~Folder() {
    ::unlink((path + "/plain").c_str());
    ::unlink((path + "/registry.reg").c_str());
    ::unlink((path + "/next.reg").c_str());
    ::rmdir((path + "/sub").c_str());
    ::rmdir(path.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string path;
};

TEST(SettingsFileTest, ChoosesTheFileAsTheEnvironmentSays) {
  Folder folder;
  const std::string& f = folder.path;
  const struct {
    SettingsEnvironment environment;
    std::string path;
  } cases[] = {
      {{f + "/registry.reg", "/cfg", "/home/u"}, f + "/registry.reg"},
      {{"registry.reg", std::nullopt, std::nullopt}, "registry.reg"},
      {{"", "/cfg", "/home/u"}, "/cfg/kestrin/registry.reg"},
      {{std::nullopt, "/cfg", "/home/u"}, "/cfg/kestrin/registry.reg"},
      {{std::nullopt, "cfg", "/home/u"}, "/home/u/.config/kestrin/registry.reg"},
      {{std::nullopt, std::nullopt, "/home/u"}, "/home/u/.config/kestrin/registry.reg"},
      {{std::nullopt, std::nullopt, std::nullopt}, ""},
  };
  for (const auto& c : cases) {
    std::string path = "stale";
    std::string error;
    EXPECT_TRUE(ChooseSettingsFile(c.environment, path, error)) << error;
    EXPECT_EQ(path, c.path);
  }
}

TEST(SettingsFileTest, RefusesAFileNamedByHandInAFolderThatIsNotThere) {
  Folder folder;
  const std::string& f = folder.path;
  const struct {
    std::string registry;
    std::string error;
  } cases[] = {
      {f + "/missing/registry.reg",
       "KESTRIN_REGISTRY names a file in " + f + "/missing, a folder that does not exist"},
      {f + "/plain/sub/registry.reg", "KESTRIN_REGISTRY names a file in " + f +
                                          "/plain/sub, which cannot be used: Not a directory"},
      {f + "/plain/registry.reg",
       "KESTRIN_REGISTRY names a file in " + f + "/plain, which is not a folder"},
      {f, "KESTRIN_REGISTRY names the folder " + f + "; it must name the settings file"},
  };
  for (const auto& c : cases) {
    std::string path;
    std::string error;
    EXPECT_FALSE(ChooseSettingsFile({c.registry, std::nullopt, "/home/u"}, path, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(path, "");
  }
  struct stat info {};
  EXPECT_NE(::stat((f + "/missing").c_str(), &info), 0) << "a folder was made";
}

TEST(SettingsFileTest, AFileReplacedWholeLooksDifferent) {
  Folder folder;
  const std::string file = folder.path + "/registry.reg";
  const SettingsFileStamp none = StampSettingsFile(file);
  EXPECT_FALSE(none.exists);
  EXPECT_TRUE(StampSettingsFile("") == none);

  std::ofstream(file) << "REGEDIT4\n";
  const SettingsFileStamp first = StampSettingsFile(file);
  EXPECT_TRUE(first.exists);
  EXPECT_FALSE(first == none);
  EXPECT_TRUE(StampSettingsFile(file) == first);

  // Saved as the settings are: a new file, the same size, renamed over it.
  std::ofstream(folder.path + "/next.reg") << "REGEDIT4\n";
  ASSERT_EQ(std::rename((folder.path + "/next.reg").c_str(), file.c_str()), 0);
  EXPECT_FALSE(StampSettingsFile(file) == first);
}

TEST(SettingsFileTest, TheWarningSaysWhatCanBeSeenOfTheReason) {
  Folder folder;
  ::mkdir((folder.path + "/sub").c_str(), 0700);
  const std::string prefix = "kestrin: warning: the settings could not be saved";
  const struct {
    std::string path;
    std::string warning;
  } cases[] = {
      {"", prefix + ": there is no home folder to keep them in (KESTRIN_REGISTRY names a file)"},
      {folder.path + "/gone/registry.reg", prefix + " in " + folder.path + "/gone/registry.reg (" +
                                               folder.path + "/gone: No such file or directory)"},
      {folder.path + "/sub", prefix + " in " + folder.path + "/sub (not a regular file)"},
      {folder.path + "/registry.reg", prefix + " in " + folder.path + "/registry.reg"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnsavedSettingsWarning(c.path), c.warning);
}

}  // namespace
}  // namespace kestrin::console
