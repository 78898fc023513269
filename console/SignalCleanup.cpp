#include "SignalCleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace kestrin::console {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

constexpr std::size_t kFileSlots = 8;
constexpr std::size_t kPathCapacity = 4096;  // PATH_MAX on Linux, terminator included
constexpr std::size_t kLeaveCapacity = 64;

// The pager has this long to end after SIGTERM: 100 looks, 10 ms apart.
constexpr int kPagerLooks = 100;
constexpr long kPagerLookNanoseconds = 10'000'000;

// A slot's text is complete before `used` is set and is not changed while it
// is set, so the handler never reads a path half written.
struct FileSlot {
  volatile sig_atomic_t used = 0;
  char path[kPathCapacity] = {};
};

FileSlot gFiles[kFileSlots];
volatile sig_atomic_t gPager = 0;
volatile sig_atomic_t gPagerTerminalFd = -1;
struct termios gPagerTerminalModes {};
volatile sig_atomic_t gTerminalFd = -1;
struct termios gTerminalModes {};
char gLeave[kLeaveCapacity] = {};
volatile sig_atomic_t gLeaveLength = 0;
volatile sig_atomic_t gCleaning = 0;

void StopPager() {
  const pid_t pid = static_cast<pid_t>(gPager);
  if (pid <= 0)
    return;
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);
  for (int look = 0; look < kPagerLooks; ++look) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR))
      return;
    struct timespec pause {
      0, kPagerLookNanoseconds
    };
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void RestorePagerTerminal() {
  const int fd = gPagerTerminalFd;
  if (gPager <= 0 || fd < 0)
    return;
  ::tcsetattr(fd, TCSAFLUSH, &gPagerTerminalModes);
  [[maybe_unused]] const ssize_t n = ::write(fd, kLeavePagerScreen, sizeof kLeavePagerScreen - 1);
}

void RestoreTerminal() {
  const int fd = gTerminalFd;
  if (fd < 0)
    return;
  ::tcsetattr(fd, TCSAFLUSH, &gTerminalModes);
  [[maybe_unused]] const ssize_t n = ::write(fd, gLeave, static_cast<std::size_t>(gLeaveLength));
}

void DeleteFiles() {
  for (FileSlot& slot : gFiles)
    if (slot.used && ::unlink(slot.path) != 0)
      ::rmdir(slot.path);  // a folder, emptied by the slots before it
}

void OnSignal(int signal) {
  const int savedErrno = errno;
  if (!gCleaning) {
    gCleaning = 1;
    // The pager first, so that nothing draws on the terminal once it is back.
    StopPager();
    RestorePagerTerminal();
    RestoreTerminal();
    DeleteFiles();
  }
  // Ended by the signal itself: its default action, delivered when the
  // handler returns (the signal is blocked until then).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

}  // namespace

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals)
    sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
      continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void WatchTerminal(int fd, const struct termios& modes, std::string_view leave) {
  gTerminalFd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminalModes = modes;
  const std::size_t n = std::min(leave.size(), kLeaveCapacity - 1);
  std::memcpy(gLeave, leave.data(), n);
  gLeave[n] = '\0';
  gLeaveLength = static_cast<sig_atomic_t>(n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminalFd = fd;
}

void ForgetTerminal() {
  gTerminalFd = -1;
}

void WatchPager(pid_t pid, int fd, const struct termios& modes) {
  gPager = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gPagerTerminalFd = fd;
  gPagerTerminalModes = modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gPager = static_cast<sig_atomic_t>(pid);
}

void ForgetPager() {
  gPager = 0;
}

bool WatchFileToDelete(const std::string& path) {
  if (path.empty() || path.size() >= kPathCapacity || path.find('\0') != std::string::npos)
    return false;
  for (FileSlot& slot : gFiles) {
    if (slot.used)
      continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return true;
  }
  return false;
}

void ForgetFileToDelete(const std::string& path) {
  for (FileSlot& slot : gFiles) {
    if (slot.used && path == slot.path) {
      slot.used = 0;
      return;
    }
  }
}

SignalsHeldBack::SignalsHeldBack() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kSignals)
    sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeldBack::~SignalsHeldBack() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace kestrin::console
