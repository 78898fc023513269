#include "SignalCleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace kestrin::console {
namespace {

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "kestrin-signal-" + std::to_string(::getpid()) + "-" + name;
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// Each case runs in a child process of its own: the watched report files,
// a pager (a child that waits for ever) and a pipe standing in for the
// terminal; then the signal.
TEST(SignalCleanupDeathTest, ASignalStopsThePagerRestoresTheTerminalAndDeletesTheReports) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    const std::string report = TempPath("report");
    const std::string kept = TempPath("kept");
    const std::string pagerFile = TempPath("pager");
    std::ofstream(report) << "report";
    std::ofstream(kept) << "shown and deleted by the host itself";
    int terminal[2];
    ASSERT_EQ(::pipe(terminal), 0);

    EXPECT_EXIT(
        {
          InstallSignalCleanup();
          struct termios modes {};
          WatchTerminal(terminal[1], modes, "given back");
          WatchFileToDelete(report);
          WatchFileToDelete(kept);
          ForgetFileToDelete(kept);
          pid_t pager = 0;
          {
            // As the host starts its pager: held back until it is watched,
            // the pager itself with the signals' default actions.
            SignalsHeldBack held;
            pager = ::fork();
            if (pager == 0) {
              ::signal(SIGTERM, SIG_DFL);
              ::sigprocmask(SIG_SETMASK, &held.Previous(), nullptr);
              for (;;)
                ::pause();
            }
            WatchPager(pager, terminal[1], modes);
          }
          std::ofstream(pagerFile) << pager;
          ::raise(signal);
          ::_exit(0);
        },
        ::testing::KilledBySignal(signal), "");

    ::close(terminal[1]);
    // The pager's terminal first, then the host's.
    char given[64] = {};
    const std::string expected = std::string(kLeavePagerScreen) + "given back";
    EXPECT_EQ(::read(terminal[0], given, sizeof given - 1), static_cast<ssize_t>(expected.size()));
    EXPECT_EQ(given, expected) << strsignal(signal);
    ::close(terminal[0]);
    EXPECT_FALSE(Exists(report)) << strsignal(signal);
    EXPECT_TRUE(Exists(kept)) << strsignal(signal);
    pid_t pager = 0;
    std::ifstream(pagerFile) >> pager;
    ASSERT_GT(pager, 0);
    const bool gone = ::kill(pager, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(gone) << "the pager is still there after " << strsignal(signal);
    if (!gone)
      ::kill(pager, SIGKILL);
    ::unlink(kept.c_str());
    ::unlink(pagerFile.c_str());
  }
}

TEST(SignalCleanupDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        InstallSignalCleanup();
        ::raise(SIGHUP);
        ::_exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(SignalCleanupDeathTest, ASignalHeldBackIsHandledWhenLetGo) {
  const std::string report = TempPath("held");
  const std::string step = TempPath("step");
  std::ofstream(report) << "report";
  EXPECT_EXIT(
      {
        InstallSignalCleanup();
        {
          SignalsHeldBack held;
          ::raise(SIGTERM);
          std::ofstream(step) << "still running";
          WatchFileToDelete(report);
        }
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(Exists(step));
  EXPECT_FALSE(Exists(report));
  ::unlink(step.c_str());
}

TEST(SignalCleanupTest, WatchesAsManyFilesAsItsTableHolds) {
  std::vector<std::string> paths;
  for (int i = 0; i < 9; ++i)
    paths.push_back("/nonexistent/report-" + std::to_string(i));
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(WatchFileToDelete(paths[static_cast<std::size_t>(i)]));
  EXPECT_FALSE(WatchFileToDelete(paths[8]));
  ForgetFileToDelete(paths[3]);
  EXPECT_TRUE(WatchFileToDelete(paths[8]));
  EXPECT_FALSE(WatchFileToDelete(""));
  EXPECT_FALSE(WatchFileToDelete(std::string(4096, 'x')));
  for (const std::string& path : paths)
    ForgetFileToDelete(path);
  EXPECT_TRUE(WatchFileToDelete(paths[0]));
  ForgetFileToDelete(paths[0]);
}

}  // namespace
}  // namespace kestrin::console
