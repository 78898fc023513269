/*
 * Shows a report file in the pager when output goes to a terminal. When there is no terminal, or
 * the pager cannot start, it copies the file to a stream with CR LF turned into LF instead.
 * RunPager starts $PAGER (less by default) through /bin/sh with signals held back around the spawn
 * and hands the child to WatchPager. It then waits for the pager and restores the terminal if a
 * signal ended it. A less pager gets the heading as its prompts through LESS, and other pagers get
 * it as a line before they start.
 */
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
#include <vector>

#include "SignalCleanup.h"

extern char** environ;

namespace kestrin::console {

namespace {

// Exit statuses the shell gives for a command it cannot find or cannot run. The pager then counts
// as not started, so the report is printed instead.
constexpr int kCommandNotFound = 127;
constexpr int kCommandNotExecutable = 126;

enum class PagerResult { Shown, NotStarted, Failed };

// The environment the pager starts with: this process's, with the heading
// added to LESS as less's prompts for a less pager.
std::vector<std::string> PagerEnvironment(const std::string& pager, const std::string& heading) {
  std::vector<std::string> entries;
  std::string less;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // LESS is taken out and rebuilt below: its old options come first, then the prompt options.
    if (std::strncmp(*entry, "LESS=", 5) == 0)
      less = *entry + 5;
    else
      entries.emplace_back(*entry);
  }
  if (!heading.empty() && PagerIsLess(pager)) {
    const std::string prompt = LessPrompt(heading) + " ?e(END):?pB%pB\\%:..  (q quits)";
    for (const char* kind : {"s", "m", "M"})
      less += std::string(less.empty() ? "" : " ") + "-P" + kind + prompt + "$";
  }
  if (!less.empty())
    entries.push_back("LESS=" + less);
  return entries;
}

// Runs the pager on the file and waits for it; `problem` says what went
// wrong otherwise.
PagerResult RunPager(const std::string& path, const std::string& heading, std::string& problem) {
  const char* chosen = std::getenv("PAGER");
  const std::string pager = chosen && chosen[0] ? chosen : "less";
  // The path goes in as $1, not into the command text, so blanks or quotes in it need no escaping.
  // PAGER itself is split by the shell and may carry options, and exec leaves the pager as the
  // spawned process.
  const std::string command = "exec " + pager + " \"$1\"";
  const char* argv[] = {"sh", "-c", command.c_str(), "kestrin-pager", path.c_str(), nullptr};
  const std::vector<std::string> environment = PagerEnvironment(pager, heading);
  std::vector<char*> envp;
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  if (!heading.empty() && !PagerIsLess(pager)) {
    const std::string line = heading + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
  }

  // The pager's terminal, as it is before the pager changes it.
  struct termios modes {};
  // Stdout is the terminal to restore only when tcgetattr works on it; otherwise this is -1.
  const int terminal = ::tcgetattr(STDOUT_FILENO, &modes) == 0 ? STDOUT_FILENO : -1;

  pid_t child = 0;
  int spawned = 0;
  {
    // The pager is watched from its first moment; it starts with the signal
    // mask the host had.
    SignalsHeldBack held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child gets the signal mask from before SignalsHeldBack, not the held one.
    posix_spawnattr_setsigmask(&attributes, &held.Previous());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    spawned = ::posix_spawn(&child, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(argv),
                            envp.data());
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
    // Only the CR of a CR LF pair is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    lines.push_back(text[i]);
  }
  out << lines;
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

// Compares the first word's base name: "/usr/bin/less -R" is less, while "lesspipe" and an
// all-blank PAGER are not.
bool PagerIsLess(const std::string& pager) {
  const std::size_t start = pager.find_first_not_of(" \t");
  if (start == std::string::npos)
    return false;
  const std::size_t end = pager.find_first_of(" \t", start);
  const std::string word = pager.substr(start, end == std::string::npos ? end : end - start);
  const std::size_t slash = word.rfind('/');
  return (slash == std::string::npos ? word : word.substr(slash + 1)) == "less";
}

std::string LessPrompt(const std::string& heading) {
  // Drops '$' and control characters and escapes the characters less reads as prompt syntax:
  // "a.sql: 50%" becomes "a\.sql\: 50\%".
  std::string prompt;
  for (const char ch : heading) {
    if (ch == '$' || static_cast<unsigned char>(ch) < 0x20)
      continue;
    if (ch == '%' || ch == '?' || ch == ':' || ch == '.' || ch == '\\')
      prompt += '\\';
    prompt += ch;
  }
  return prompt;
}

ReportOutcome ShowReport(const ViewRequest& request, bool toTerminal, std::ostream& out,
                         const std::string& heading) {
  ReportOutcome outcome;
  PagerResult pager = PagerResult::NotStarted;
  if (toTerminal) {
    pager = RunPager(request.path, heading, outcome.problem);
    outcome.shown = pager == PagerResult::Shown;
  }
  // Not started covers both no terminal and a pager that could not start. A pager that ran and
  // failed is not printed again.
  if (pager == PagerResult::NotStarted) {
    outcome.shown = Print(request.path, out);
    // A pager's reason, if there is one, is kept over the generic one, even when printing then
    // succeeds.
    if (!outcome.shown && outcome.problem.empty())
      outcome.problem = "cannot show the report " + request.path;
  }
  // The file is deleted whether or not it was shown.
  if (request.flags & kViewerDeleteOnClose) {
    ::unlink(request.path.c_str());
    ForgetFileToDelete(request.path);
  }
  return outcome;
}

}  // namespace kestrin::console
