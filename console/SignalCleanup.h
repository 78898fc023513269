// What a signal that ends the console host must not leave behind. When
// SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE (the report printed into a pipe
// that was closed) arrives, the handler stops the pager the host started (and
// waits for it), gives the terminal back its modes and its main screen, and
// deletes the report files the module asked to have deleted once shown; then
// the signal ends the process as it would have without a handler, so the
// caller sees the signal in the exit status.
//
// The handler reads only fixed tables, filled before they are used, and makes
// only async-signal-safe calls. Everything the host registers here it also
// forgets here once it has undone it itself.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>

namespace kestrin::console {

// Installs the handler for the five signals; a signal that was ignored when
// the program started (as in a background job) stays ignored. Safe to call
// more than once.
void InstallSignalCleanup();

// The terminal to give back: `modes` are set on `fd` and `leave` (at most 63
// bytes; a longer text is cut) is written to it. WatchTerminal again replaces
// what was watched.
void WatchTerminal(int fd, const struct termios& modes, std::string_view leave);
void ForgetTerminal();

// The pager's process: sent SIGTERM (and SIGCONT, should it be stopped), and
// SIGKILL when it has not ended a second later. Then its terminal, `fd` (-1:
// none), gets back `modes`, the modes from before the pager, and leaves the
// alternate screen the pager may have been using.
void WatchPager(pid_t pid, int fd, const struct termios& modes);
void ForgetPager();

// What gives a terminal back after a pager that did not: the attributes
// reset, the cursor shown, the alternate screen left.
inline constexpr char kLeavePagerScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// A file to delete, or a folder to remove (after the files registered before
// it, which may be all it holds). Returns false, watching nothing, when the path is empty or
// longer than the table holds, or the table is full (it holds eight): the file
// is then deleted only by the host's own flow.
bool WatchFileToDelete(const std::string& path);
// Forgets one registration of `path`; nothing when it was not watched.
void ForgetFileToDelete(const std::string& path);

// Holds the five signals back while it lives, so that a step and its
// registration here happen as one (a pager started and watched); a signal
// that came meanwhile is handled when it ends.
class SignalsHeldBack {
 public:
  SignalsHeldBack();
  ~SignalsHeldBack();
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

  // The signal mask from before: the one a child process should start with.
  const sigset_t& Previous() const { return previous_; }

 private:
  sigset_t previous_;
};

}  // namespace kestrin::console
