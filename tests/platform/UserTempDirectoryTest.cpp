// The POSIX platform's temporary directory: one of the user's own, made when
// missing and checked every time, so that what another user made or linked in
// the shared temporary directory neither stops a report nor receives it.
#include "platform/posix/UserTempDirectory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakeHost.h"
#include "fakes/FakeOci.h"
#include "fakes/ScopedEnv.h"
#include "plan/Report.h"
#include "platform/posix/PosixPlatform.h"
#include "plugin/Module.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// Another user than the one running the tests.
uid_t OtherUser() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwnam_r("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_uid;
  return 65534;
}

struct Outcome {
  std::string path;  // empty on failure
  std::uint32_t error = 0;
};

// A scratch folder with a shared temporary directory in it (open to all,
// sticky, as /tmp is) named by TMPDIR, and no runtime directory.
class UserTempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrin-tempdir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    shared_ = root_ + "/shared";
    ASSERT_EQ(::mkdir(shared_.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
    mine_ = shared_ + "/kestrin-" + std::to_string(::geteuid());
    tmpdir_.emplace("TMPDIR", shared_.c_str());
    runtime_.emplace("XDG_RUNTIME_DIR", nullptr);
  }
  void TearDown() override {
    runtime_.reset();
    tmpdir_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static Outcome Ask(std::uint32_t size = 512) {
    std::vector<char> buffer(size + 1, '#');
    Outcome out;
    const std::uint32_t length = UserTempDirectory(buffer.data(), size, out.error);
    EXPECT_EQ(buffer[size], '#');  // nothing past the buffer
    if (length != 0) {
      out.path.assign(buffer.data());
      EXPECT_EQ(out.path.size(), length);
    }
    return out;
  }

  static std::string Private(const std::string& path) {
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    return path;
  }

  static mode_t Mode(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
  }
  static uid_t Owner(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
  }

  std::string root_, shared_, mine_;
  std::optional<ScopedEnv> tmpdir_, runtime_;
};

TEST_F(UserTempDirectoryTest, IsMadeForTheUserAloneInTheSharedTemporaryDirectory) {
  const mode_t oldMask = ::umask(0);
  for (const std::string& given : {shared_, shared_ + "/", shared_ + "//"}) {
    ScopedEnv tmpdir("TMPDIR", given.c_str());
    const Outcome first = Ask();
    EXPECT_EQ(first.path, mine_ + "/") << given;
    EXPECT_EQ(Mode(mine_), S_IFDIR | 0700) << given;
    EXPECT_EQ(Owner(mine_), ::geteuid()) << given;
    // And then used as it is.
    EXPECT_EQ(Ask().path, mine_ + "/") << given;
  }
  ::umask(oldMask);
  // No room for the path and its terminator: nothing is made.
  fs::remove(mine_);
  const Outcome tight = Ask(static_cast<std::uint32_t>(mine_.size() + 1));
  EXPECT_EQ(tight.path, "");
  EXPECT_EQ(tight.error, static_cast<std::uint32_t>(ENAMETOOLONG));
  EXPECT_FALSE(fs::exists(mine_));
  EXPECT_EQ(Ask(static_cast<std::uint32_t>(mine_.size() + 2)).path, mine_ + "/");
  EXPECT_EQ(Ask(0).error, static_cast<std::uint32_t>(ENAMETOOLONG));
}

TEST_F(UserTempDirectoryTest, TheRuntimeDirectoryIsUsedOnlyWhenItIsTheUsersAlone) {
  const std::string runtime = Private(root_ + "/run");
  {
    ScopedEnv set("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(Ask().path, runtime + "/kestrin/");
    EXPECT_EQ(Mode(runtime + "/kestrin"), S_IFDIR | 0700);
    EXPECT_FALSE(fs::exists(mine_));
  }
  const std::string open = root_ + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const std::string link = root_ + "/link";
  ASSERT_EQ(::symlink(runtime.c_str(), link.c_str()), 0);
  for (const std::string& passedOver : {std::string("run"), root_ + "/missing", open, link}) {
    ScopedEnv set("XDG_RUNTIME_DIR", passedOver.c_str());
    EXPECT_EQ(Ask().path, mine_ + "/") << passedOver;
  }
  EXPECT_FALSE(fs::exists(open + "/kestrin"));
}

TEST_F(UserTempDirectoryTest, ADirectoryOfThatNameThatIsNotSafeIsNeitherUsedNorChanged) {
  const std::string elsewhere = Private(root_ + "/elsewhere");
  const std::string runtime = Private(root_ + "/run");
  struct Case {
    const char* what;
    const char* runtime;  // XDG_RUNTIME_DIR, or null
    std::function<void(const std::string&)> make;
    int error;
  };
  const std::vector<Case> cases = {
      {"a link to a directory of the user's", nullptr,
       [&](const std::string& at) { ::symlink(elsewhere.c_str(), at.c_str()); }, ELOOP},
      {"a dangling link", nullptr,
       [&](const std::string& at) { ::symlink((root_ + "/nowhere").c_str(), at.c_str()); }, ELOOP},
      {"a file", nullptr, [](const std::string& at) { std::ofstream(at).put('x'); }, ENOTDIR},
      {"open to the group and others", nullptr,
       [](const std::string& at) { ::mkdir(at.c_str(), 0700), ::chmod(at.c_str(), 0755); }, EPERM},
      {"a link in the runtime directory", runtime.c_str(),
       [&](const std::string& at) { ::symlink(elsewhere.c_str(), at.c_str()); }, ELOOP},
  };
  for (const Case& c : cases) {
    ScopedEnv set("XDG_RUNTIME_DIR", c.runtime);
    const std::string at = c.runtime ? runtime + "/kestrin" : mine_;
    std::error_code ignored;
    fs::remove_all(at, ignored);
    c.make(at);
    const mode_t before = Mode(at);
    const Outcome out = Ask();
    EXPECT_EQ(out.path, "") << c.what;
    EXPECT_EQ(out.error, static_cast<std::uint32_t>(c.error)) << c.what;
    EXPECT_EQ(Mode(at), before) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    EXPECT_FALSE(fs::exists(root_ + "/nowhere")) << c.what;
    // The runtime directory's own failure does not send the files elsewhere.
    EXPECT_EQ(fs::exists(fs::symlink_status(mine_)), c.runtime == nullptr) << c.what;
    fs::remove_all(at, ignored);
  }
}

TEST_F(UserTempDirectoryTest, ADirectoryOfAnotherUserIsNotUsed) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to give a directory to another user";
  const uid_t other = OtherUser();
  // The per-user directory taken by someone else first.
  ASSERT_EQ(::mkdir(mine_.c_str(), 0700), 0);
  ASSERT_EQ(::chown(mine_.c_str(), other, other), 0);
  const Outcome taken = Ask();
  EXPECT_EQ(taken.path, "");
  EXPECT_EQ(taken.error, static_cast<std::uint32_t>(EPERM));
  EXPECT_EQ(Owner(mine_), other);
  EXPECT_TRUE(fs::is_empty(mine_));
  fs::remove(mine_);

  // A runtime directory of someone else's is passed over.
  const std::string runtime = Private(root_ + "/run");
  ASSERT_EQ(::chown(runtime.c_str(), other, other), 0);
  ScopedEnv set("XDG_RUNTIME_DIR", runtime.c_str());
  EXPECT_EQ(Ask().path, mine_ + "/");
  EXPECT_TRUE(fs::is_empty(runtime));
}

// A module on the real POSIX platform over a scripted client library, left as
// the plan run leaves it: the report stage runs for real.
struct ReportOnRealPlatform {
  FakeOci oci;
  FakeHost host;
  PosixPlatform platform;
  Module module{platform, &oci.Calls()};
  std::uint32_t flags = 0;

  ReportOnRealPlatform() {
    module.SetStartupInfo(&host.Record());
    RunState& s = module.State();
    SetText(s.PlanTable, "plan_table");
    SetText(s.StatementId, "FARKESTRIN19990704090503007");
    SetText(s.ConnectString, "scott/tiger");
    SetText(s.CurrentConnection, "scott/tiger");
    SetText(s.StatementBuffer, "select * from dual");
    SetText(s.EchoBuffer, "select * from dual");
    s.SavedScreen = host.Record().SaveScreen(0, 0, -1, -1);
    oci.RowsFor("CONNECT BY prior id = parent_id", {{"SELECT STATEMENT"}});
  }
  std::string ReportPath() { return std::string(View(module.State().ReportPath)); }
};

TEST_F(UserTempDirectoryTest, WhatOthersPutInTheSharedDirectoryNeitherStopsNorReceivesTheReport) {
  const std::string shared = shared_ + "/VerUdor";
  const std::string elsewhere = Private(root_ + "/elsewhere");
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a link to a directory of the user's", false,
       [&] { ::symlink(elsewhere.c_str(), shared.c_str()); }},
      {"a directory of another user's, open to all", true,
       [&] {
         ::mkdir(shared.c_str(), 0700), ::chmod(shared.c_str(), 0777);
         ::chown(shared.c_str(), OtherUser(), OtherUser());
       }},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0)
      continue;  // only root can give a directory away
    std::error_code ignored;
    fs::remove_all(shared, ignored);
    c.make();

    ReportOnRealPlatform r;
    WriteReport(r.module, r.flags);
    EXPECT_TRUE(r.flags & PlanWritten) << c.what;
    const std::string path = r.ReportPath();
    EXPECT_EQ(path.rfind(mine_ + "/VerUdor/KST", 0), 0u) << c.what << ": " << path;
    EXPECT_EQ(Mode(mine_ + "/VerUdor"), S_IFDIR | 0700) << c.what;
    EXPECT_EQ(Mode(path), S_IFREG | 0600) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    if (fs::is_directory(fs::symlink_status(shared))) {
      EXPECT_TRUE(fs::is_empty(shared)) << c.what;
    }
    fs::remove_all(mine_, ignored);
  }
}

}  // namespace
}  // namespace kestrin::test
