// Where the POSIX registry file lives and how it is replaced: whole and
// atomically, never in place, for its owner only, under a lock that lets two
// processes save at once; damaged files kept beside the new one; what is no
// file at its path left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/RegistryStorage.h"
#include "settings/RegistryFixture.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

class RegistryStorageTest : public RegistryFolderTest {};

TEST_F(RegistryStorageTest, TheFileIsReplacedWholeNeverRewrittenInPlace) {
  WriteSettingsFile("\"User\"=\"old\"");
  const std::string before = ReadFile(path_);
  struct stat oldInfo {};
  ASSERT_EQ(::stat(path_.c_str(), &oldInfo), 0);
  const int old = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(old, 0);

  RealModule m;
  LoadSettings(m.module);
  SaveSettings(m.module);

  // Whoever had the old file open still reads all of it.
  std::string oldBytes(before.size() + 16, '\0');
  const ssize_t n = ::pread(old, oldBytes.data(), oldBytes.size(), 0);
  ::close(old);
  EXPECT_EQ(oldBytes.substr(0, n < 0 ? 0 : static_cast<std::size_t>(n)), before);
  struct stat newInfo {};
  ASSERT_EQ(::stat(path_.c_str(), &newInfo), 0);
  EXPECT_NE(newInfo.st_ino, oldInfo.st_ino);
  EXPECT_NE(ReadFile(path_).find("\"User\"=\"old\""), std::string::npos);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryStorageTest, AFullDiskLeavesTheOldFileAsItWas) {
  WriteSettingsFile("\"User\"=\"old\"");
  const std::string before = ReadFile(path_);
  RealModule m;
  LoadSettings(m.module);
  SetText(m.State().User, std::string(400, 'n'));

  // No file may grow past the old one's size: every new file is cut short.
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit small = {before.size(), limit.rlim_max};
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  SaveSettings(m.module);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryStorageTest, ADamagedFileReadsAsDefaultsAndIsKeptBesideTheNewOne) {
  const std::string head = "REGEDIT4\n" + kSection + "\n\"User\"=\"hr\"\n";
  const std::vector<std::string> damaged = {
      "garbage\n",
      std::string("\0\1\2\xFF\xFE", 5),
      std::string("\xFF\xFE"
                  "W\0i\0n\0",
                  8),  // an export in UTF-16
      "REGEDIT4\n\"User\"=\"no key yet\"\n",
      head + "\"Alias\"=\"unclosed\n",
      head + "\"Alias\"=hex(1):4g\n",
      head + "\"Alias\"=-\n",
      head + "[-HKEY_CURRENT_USER\\Software]\n",
      head + "\"Alias\"=dword:123456789\n",
      head + "\"Alias\"=hex:41,\\\n",
      head + "\"Alias\"=\"a\\tb\"\n",
      head + "[HKEY_CURRENT_USER\\\\Software]\n",
      head + "just words\n",
  };
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    WriteFile(path_, damaged[i]);
    RealModule m;
    LoadSettings(m.module);
    EXPECT_EQ(View(m.State().User), "scott") << i;
    EXPECT_EQ(ReadFile(path_), damaged[i]) << i;

    SaveSettings(m.module);
    EXPECT_EQ(ReadFile(path_ + ".damaged"), damaged[i]) << i;
    RegistryContents saved;
    ASSERT_TRUE(ParseRegistryText(ReadFile(path_), saved)) << i;
    ASSERT_EQ(saved.keys.size(), 1u) << i;
    EXPECT_EQ(saved.keys[0].values.size(), 8u) << i;
  }
  // A second damaged file does not take the place of the first copy.
  WriteFile(path_, "second damage\n");
  RealModule m;
  LoadSettings(m.module);
  SaveSettings(m.module);
  EXPECT_EQ(ReadFile(path_ + ".damaged"), damaged.back());
  EXPECT_EQ(ReadFile(path_ + ".damaged.1"), "second damage\n");
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{"registry.reg", "registry.reg.damaged",
                                      "registry.reg.damaged.1", "registry.reg.lock"}));
}

TEST_F(RegistryStorageTest, AnEmptyFileIsAnEmptyRegistryAndNoCopyIsKept) {
  fs::create_directories(folder_);
  WriteFile(path_, " \n\n");
  RealModule m;
  LoadSettings(m.module);
  SaveSettings(m.module);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
  EXPECT_NE(ReadFile(path_).find(kSection), std::string::npos);
}

TEST_F(RegistryStorageTest, WhatIsNoFileAtThePathIsNeverReadNorReplaced) {
  // A folder, and a pipe nobody writes to (which must not block the load).
  for (int kind = 0; kind < 2; ++kind) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    if (kind == 0)
      fs::create_directory(path_);
    else
      ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    RealModule m;
    LoadSettings(m.module);
    EXPECT_EQ(View(m.State().PlanTable), "plan_table") << kind;
    SaveSettings(m.module);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}))
        << kind;
    EXPECT_EQ(fs::is_directory(path_), kind == 0);
    EXPECT_EQ(fs::is_fifo(path_), kind == 1);
  }
  // A path below a plain file cannot be made: nothing is written, nothing breaks.
  fs::remove_all(folder_);
  WriteFile(folder_, "a file");
  RealModule m;
  LoadSettings(m.module);
  SaveSettings(m.module);
  EXPECT_EQ(ReadFile(folder_), "a file");
}

TEST_F(RegistryStorageTest, ALinkToTheFileStaysALinkAndItsTargetIsReplaced) {
  fs::create_directories(folder_);
  const std::string target = root_ + "/dotfiles.reg";
  WriteFile(target, "REGEDIT4\n");
  fs::create_symlink(target, path_);
  RealModule m;
  LoadSettings(m.module);
  SaveSettings(m.module);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_NE(ReadFile(target).find(kSection), std::string::npos);
}

TEST(RegistryStoragePathTest, TheFileIsNamedByTheEnvironment) {
  struct Case {
    const char* registry;
    const char* config;
    const char* home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/x/mine.reg", "/cfg", "/home/u", "/x/mine.reg"},
      {nullptr, "/cfg", "/home/u", "/cfg/kestrin/registry.reg"},
      {"", "/cfg", "/home/u", "/cfg/kestrin/registry.reg"},
      {nullptr, "relative", "/home/u", "/home/u/.config/kestrin/registry.reg"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/kestrin/registry.reg"},
      {nullptr, "", "/home/u", "/home/u/.config/kestrin/registry.reg"},
  };
  for (const auto& c : cases) {
    ScopedEnv registry("KESTRIN_REGISTRY", c.registry);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(RegistryStorage::DefaultPath(), c.expected);
    RegistryStorage storage;
    EXPECT_EQ(storage.Path(), c.expected);
  }
}

// The value name and text process `p` writes in its round `i`.
std::string RoundName(int p, int i) {
  return "P" + std::to_string(p) + "-" + std::to_string(i);
}
std::string RoundText(int p, int i) {
  return "written by " + std::to_string(p) + " in round " + std::to_string(i);
}

TEST_F(RegistryStorageTest, ProcessesSavingAtTheSameMomentAllKeepTheirValues) {
  // Each process writes values of its own one by one, as the settings store
  // does: open the key, set one value, close the key. They start together.
  constexpr int kProcesses = 3;
  constexpr int kRounds = 60;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      char go = 0;
      if (::read(start[0], &go, 1) != 0)
        ::_exit(2);
      RealModule m;
      for (int i = 0; i < kRounds; ++i) {
        WriteSettingText(m.module, RegistryRoot::CurrentUser, "", RoundName(p, i).c_str(),
                         RoundText(p, i));
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);  // all of them go
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  RealModule reader;
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kRounds; ++i) {
      SettingText text{};
      EXPECT_EQ(ReadSettingText(reader.module, RegistryRoot::CurrentUser, "",
                                RoundName(p, i).c_str(), text.data(), "lost", text.size()),
                1)
          << RoundName(p, i);
      EXPECT_EQ(View(text), RoundText(p, i));
    }
  }
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(RegistryStorageTest, AChangeWaitsForTheLockAndIsNotMadeWithoutIt) {
  fs::create_directories(folder_);
  const std::string lockPath = path_ + ".lock";
  const int held = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  RegistryStorage storage(path_, std::chrono::milliseconds(0));
  int changes = 0;
  const auto addKey = [&changes](RegistryContents& now) {
    ++changes;
    now.keys.push_back(RegistrySection{"HKEY_CURRENT_USER\\Software", {}});
  };
  RegistryContents now;
  EXPECT_FALSE(storage.Update(addKey, now));
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(fs::exists(path_));

  ::close(held);  // let go
  EXPECT_TRUE(storage.Update(addKey, now));
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(now.keys.size(), 1u);
  RegistryContents onDisk;
  ASSERT_TRUE(storage.Read(onDisk));
  EXPECT_EQ(onDisk.keys.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(lockPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A link in the lock file's place is not followed: nothing is written.
  ASSERT_EQ(::unlink(lockPath.c_str()), 0);
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(::symlink(elsewhere.c_str(), lockPath.c_str()), 0);
  EXPECT_FALSE(storage.Update(addKey, now));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(fs::exists(elsewhere));
}

}  // namespace
}  // namespace kestrin::test
