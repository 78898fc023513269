// The report's directory and file as the real POSIX platform makes them: for
// the user alone, and never through a link or in a directory others may use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "fakes/FakeHost.h"
#include "fakes/FakeOci.h"
#include "plan/Report.h"
#include "platform/PlatformWrapper.h"
#include "platform/posix/PosixPlatform.h"
#include "plugin/Module.h"

namespace kestrin::test {
namespace {

namespace fs = std::filesystem;

// The real platform, with a temporary directory of the test's own.
class TestDirectoryPlatform final : public PlatformWrapper {
 public:
  explicit TestDirectoryPlatform(Platform& target) : PlatformWrapper(target) {
    std::string pattern = (fs::temp_directory_path() / "kestrin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    directory = pattern + "/";
  }
  ~TestDirectoryPlatform() override {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override {
    return CopyText(buffer, size, directory) ? static_cast<std::uint32_t>(directory.size()) : 0;
  }
  std::string directory;
};

class PosixReportFilesTest : public ::testing::Test {
 protected:
  PosixPlatform real;
  TestDirectoryPlatform platform{real};
  FakeHost host;
  FakeOci oci;
  Module module{platform, &oci.Calls()};
  std::uint32_t flags = 0;

  void SetUp() override {
    module.SetStartupInfo(&host.Record());
    RunState& s = module.State();
    SetText(s.PlanTable, "plan_table");
    SetText(s.StatementId, "FARKESTRIN19990704090503007");
    SetText(s.EchoBuffer, "select * from emp");
    oci.RowsFor("CONNECT BY prior id = parent_id", {{"SELECT STATEMENT  "}});
  }
  std::string ReportDirectory() const { return platform.directory + "VerUdor"; }
  int Boxes() const {
    int n = 0;
    for (const auto& box : host.Boxes())
      n += box.buttons > 0 ? 1 : 0;
    return n;
  }
};

TEST_F(PosixReportFilesTest, TheReportDirectoryAndFileAreTheUsersAlone) {
  WriteReport(module, flags);
  struct stat info {};
  ASSERT_EQ(::lstat(ReportDirectory().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat(std::string(View(module.State().ReportPath)).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PosixReportFilesTest, AReportDirectoryThatIsNoPrivateDirectoryIsNotUsed) {
  const std::string dir = ReportDirectory();
  const std::string elsewhere = platform.directory + "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a link to a directory of the user's", [&] { ::symlink(elsewhere.c_str(), dir.c_str()); }},
      {"open to the group and others",
       [&] { ::mkdir(dir.c_str(), 0700), ::chmod(dir.c_str(), 0755); }},
      {"a file", [&] { std::ofstream(dir).put('x'); }},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    c.make();
    host.ClearCalls();
    WriteReport(module, flags);
    const auto boxes = host.Boxes();
    ASSERT_EQ(Boxes(), 1) << c.name;
    EXPECT_EQ(boxes.back().items[2].rfind("Cannot make a report file name (system error ", 0), 0u)
        << c.name;
    // No report file was made, neither through the link nor in the open directory.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
    if (fs::is_directory(fs::symlink_status(dir))) {
      EXPECT_TRUE(fs::is_empty(dir)) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrin::test
