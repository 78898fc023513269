#include "ReportViewer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SignalCleanup.h"

extern char** environ;

namespace kestrin::console {

namespace {

constexpr int kCommandNotFound = 127;
constexpr int kCommandNotExecutable = 126;

enum class PagerResult { Shown, NotStarted, Failed };

// Runs the pager on the file and waits for it; `problem` says what went
// wrong otherwise.
PagerResult RunPager(const std::string& path, std::string& problem) {
  const char* chosen = std::getenv("PAGER");
  const std::string pager = chosen && chosen[0] ? chosen : "less";
  const std::string command = "exec " + pager + " \"$1\"";
  const char* argv[] = {"sh", "-c", command.c_str(), "kestrin-pager", path.c_str(), nullptr};

  // The pager's terminal, as it is before the pager changes it.
  struct termios modes {};
  const int terminal = ::tcgetattr(STDOUT_FILENO, &modes) == 0 ? STDOUT_FILENO : -1;

  pid_t child = 0;
  int spawned = 0;
  {
    // The pager is watched from its first moment; it starts with the signal
    // mask the host had.
    SignalsHeldBack held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &held.Previous());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    spawned = ::posix_spawn(&child, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv),
                            environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0)
      WatchPager(child, terminal, modes);
  }
  if (spawned != 0) {
    problem = "cannot start the pager (" + pager + "): " + std::strerror(spawned);
    return PagerResult::NotStarted;
  }
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  ForgetPager();
  if (waited < 0) {
    problem = "lost the pager (" + pager + "): " + std::strerror(errno);
    return PagerResult::Failed;
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0)
      return PagerResult::Shown;
    if (code == kCommandNotFound || code == kCommandNotExecutable) {
      problem = "cannot start the pager (" + pager + ")";
      return PagerResult::NotStarted;
    }
    problem = "the pager (" + pager + ") failed with exit status " + std::to_string(code);
    return PagerResult::Failed;
  }
  if (WIFSIGNALED(status)) {
    // A pager ended so had no chance to give its terminal back.
    if (terminal >= 0) {
      ::tcsetattr(terminal, TCSAFLUSH, &modes);
      [[maybe_unused]] const ssize_t n =
          ::write(terminal, kLeavePagerScreen, sizeof kLeavePagerScreen - 1);
    }
    const char* name = ::strsignal(WTERMSIG(status));
    problem = "the pager (" + pager + ") was ended by signal " + std::to_string(WTERMSIG(status)) +
              (name ? " (" + std::string(name) + ")" : "");
    return PagerResult::Failed;
  }
  problem = "the pager (" + pager + ") failed";
  return PagerResult::Failed;
}

bool Print(const std::string& path, std::ostream& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    lines.push_back(text[i]);
  }
  out << lines;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

ReportOutcome ShowReport(const ViewRequest& request, bool toTerminal, std::ostream& out) {
  ReportOutcome outcome;
  PagerResult pager = PagerResult::NotStarted;
  if (toTerminal) {
    pager = RunPager(request.path, outcome.problem);
    outcome.shown = pager == PagerResult::Shown;
  }
  if (pager == PagerResult::NotStarted) {
    outcome.shown = Print(request.path, out);
    if (!outcome.shown && outcome.problem.empty())
      outcome.problem = "cannot show the report " + request.path;
  }
  if (request.flags & kViewerDeleteOnClose) {
    ::unlink(request.path.c_str());
    ForgetFileToDelete(request.path);
  }
  return outcome;
}

}  // namespace kestrin::console
