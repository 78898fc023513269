// kestrin: the console host. It loads the plugin module as the file manager
// does, gives it a terminal's services (the edited file and its block, the
// dialog, message boxes, screen snapshots, the viewer), picks the plugin's
// editor menu item once (again at the user's wish on a terminal), and shows
// the report. It chooses the settings file the module uses and says when a
// save did not reach it.
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "BoxExplanations.h"
#include "ConsoleHost.h"
#include "DisplayText.h"
#include "EditorText.h"
#include "LanguageChoice.h"
#include "ModuleLoader.h"
#include "Options.h"
#include "ReportViewer.h"
#include "SettingsFile.h"
#include "SettingsOverlay.h"
#include "SignalCleanup.h"
#include "Terminal.h"
#include "kestrin/Version.h"
#include "platform/posix/UserTempDirectory.h"
#include "text/AsciiCase.h"

namespace {

using namespace kestrin;
using namespace kestrin::console;

constexpr int kExitReport = 0;
constexpr int kExitNoReport = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message) {
  std::cerr << "kestrin: " << message << '\n';
  return kExitUsage;
}

bool Readable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), R_OK) == 0;
}

// The directory this program lives in, without a trailing slash; "" when the
// system does not say.
std::string ProgramDirectory() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "";
  const std::string program(path, static_cast<std::size_t>(n));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash);
}

// The first readable of: the path the user gave, the file beside the
// program, the one the build made.
std::string Locate(const std::string& given, const std::string& beside, const char* built) {
  if (!given.empty())
    return given;
  if (Readable(beside))
    return beside;
  return built && Readable(built) ? built : "";
}

bool ReadInput(const std::string& file, std::string& content, std::string& error) {
  std::ostringstream text;
  if (file == "-") {
    text << std::cin.rdbuf();
    if (std::cin.bad()) {
      error = "cannot read standard input";
      return false;
    }
  } else {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
      error = "cannot read " + file + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      error = file + " is a directory";
      return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "cannot read " + file + ": " + std::strerror(errno);
      return false;
    }
    text << in.rdbuf();
  }
  content = text.str();
  return true;
}

// Asks for the password on the terminal without showing it.
std::optional<std::string> PromptPassword(const std::string& prompt) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct termios saved {};
  const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    // Ctrl+C at the prompt must not leave the terminal without its echo.
    WatchTerminal(fd, saved, "\n");
    struct termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  [[maybe_unused]] ssize_t written = ::write(fd, prompt.data(), prompt.size());
  std::string password;
  char ch = 0;
  while (::read(fd, &ch, 1) == 1 && ch != '\n' && ch != '\r')
    password.push_back(ch);
  written = ::write(fd, "\n", 1);
  if (isTerminal) {
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    ForgetTerminal();
  }
  ::close(fd);
  return password;
}

// Whether the locale the environment names for the character type (LC_ALL,
// else LC_CTYPE, else LANG) is a UTF-8 one.
bool NamesUtf8Locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
      continue;
    std::string lower(value);
    ToLowerAscii(lower);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

std::string EditorTitle(const Options& options, const EditorText& editor) {
  std::string title = options.file == "-" ? "(standard input)" : options.file;
  if (options.block)
    title += "  " + std::string(options.column ? "column block " : "block ") + *options.block;
  else if (editor.LineCount() > 0)
    title += "  the whole file";
  else
    title += "  (empty)";
  return title;
}

int Run(int argc, char** argv) {
  // A UTF-8 locale that is not installed (as in many containers) still means
  // a UTF-8 terminal: the C library's own UTF-8 locale stands in for it.
  if (std::setlocale(LC_CTYPE, "") == nullptr && NamesUtf8Locale())
    std::setlocale(LC_CTYPE, "C.UTF-8");
  const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  // The edited file, the messages and what is typed are UTF-8 in a UTF-8
  // locale, and bytes as they are in any other.
  SetUtf8Text(utf8);

  Options options;
  std::string error;
  if (!ParseOptions(argc - 1, argv + 1, options, error)) {
    std::cerr << "kestrin: " << error << "\nTry 'kestrin --help'.\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << HelpText();
    return kExitReport;
  }
  if (options.version) {
    std::cout << "kestrin " KESTRIN_VERSION "\n";
    return kExitReport;
  }
  // A call-set choice from the environment is checked as the option is, before
  // anything runs: a mistake found only at the first logon would come after
  // the dialog.
  if (options.ociApi.empty()) {
    if (const char* api = std::getenv("KESTRIN_OCI_API"); api && api[0]) {
      std::string lower(api);
      ToLowerAscii(lower);
      if (!CheckOciApi(lower, "KESTRIN_OCI_API", error))
        return Fail(error);
    }
  }
  InstallSignalCleanup();

  const std::string directory = ProgramDirectory();
#ifdef KESTRIN_BUILT_MODULE
  const char* builtModule = KESTRIN_BUILT_MODULE;
#else
  const char* builtModule = nullptr;
#endif
#ifdef KESTRIN_BUILT_LANGUAGE_DIR
  const std::string builtLanguages = KESTRIN_BUILT_LANGUAGE_DIR;
#else
  const std::string builtLanguages;
#endif
#ifdef KESTRIN_BUILT_DEMO_DATABASE
  const char* builtDemo = KESTRIN_BUILT_DEMO_DATABASE;
#else
  const char* builtDemo = nullptr;
#endif

  const std::string modulePath = Locate(options.modulePath, directory + "/kestrin.so", builtModule);
  if (modulePath.empty())
    return Fail("cannot find the plugin module kestrin.so; name it with --module");
  // The language file: the one --lang names, or the language it or the
  // locale names, beside the program (or where the build put it). Russian
  // chosen by the locale falls back to English where there is no Russian file.
  const std::string language = ChosenLanguage(ProcessLanguageRequest(options.langFile));
  std::string languagePath = options.langFile;
  if (!language.empty()) {
    const auto find = [&](const std::string& name) {
      const std::string built = builtLanguages.empty() ? "" : builtLanguages + "/" + name;
      return Locate("", directory + "/" + name, built.empty() ? nullptr : built.c_str());
    };
    const std::string file = "kestrin_" + language + ".lng";
    languagePath = find(file);
    if (languagePath.empty() && options.langFile.empty() && language != "eng")
      languagePath = find("kestrin_eng.lng");
    if (languagePath.empty())
      return Fail("cannot find the language file " + file + "; name it with --lang");
  }
  std::vector<std::string> messages;
  if (!ReadMessages(languagePath, kMessagesNeeded, utf8, messages, error))
    return Fail(error);

  // The module's settings file is the one checked here.
  std::string settingsPath;
  if (!ChooseSettingsFile(ProcessSettingsEnvironment(), settingsPath, error))
    return Fail(error);

  DialogInput input;
  input.alias = options.alias;
  input.user = options.user;
  input.planTable = options.planTable;
  input.skipSymbols = options.skipSymbols;
  input.comments = options.comments;
  input.autoDisconnect = options.autoDisconnect;
  input.build = options.build;
  input.drop = options.drop;
  input.dropAnswer = options.dropAnswer;
  if (const char* password = std::getenv("KESTRIN_PASSWORD"))
    input.password = password;

  // The module binds the client library named here on its first logon; with
  // "installed" it looks for the system's Oracle client itself.
  if (options.ociLibrary == "installed") {
    ::unsetenv("KESTRIN_OCI_LIBRARY");
  } else if (!options.ociLibrary.empty()) {
    ::setenv("KESTRIN_OCI_LIBRARY", options.ociLibrary.c_str(), 1);
  } else if (const char* named = std::getenv("KESTRIN_OCI_LIBRARY"); !named || !named[0]) {
    const std::string demo = Locate("", directory + "/libkestrin-oracle-sim.so", builtDemo);
    if (!demo.empty())
      ::setenv("KESTRIN_OCI_LIBRARY", demo.c_str(), 1);
  }

  if (!options.ociApi.empty())
    ::setenv("KESTRIN_OCI_API", options.ociApi.c_str(), 1);

  std::string content;
  if (!ReadInput(options.file, content, error))
    return Fail(error);
  EditorText editor(content);
  BlockSpec block;
  if (options.block && !ParseBlock(*options.block, options.column, block, error))
    return Fail(error);
  if (!editor.Select(block, error))
    return Fail(error);
  // Nothing the capture could make a statement of: said here, before the
  // dialog asks for a password.
  const std::string shownFile = options.file == "-" ? "standard input" : options.file;
  if (editor.LineCount() == 0 || !editor.BlockHasText()) {
    std::cerr << "kestrin: "
              << (editor.LineCount() == 0 ? shownFile + " is empty"
                  : options.block
                      ? "the block " + *options.block + " of " + shownFile + " holds only blanks"
                      : shownFile + " holds only blanks")
              << ": there is no statement to explain\n";
    return kExitNoReport;
  }

  Terminal terminal;
  const bool interactive = !options.yes && ::isatty(STDIN_FILENO);
  const bool colour = std::getenv("NO_COLOR") == nullptr &&
                      !(std::getenv("TERM") && std::strcmp(std::getenv("TERM"), "dumb") == 0);

  // The module works on this run's copy of the settings; what is to be kept
  // is written through to the user's file after each command.
  SettingsOverlay overlay(settingsPath, options.save);
  {
    char root[4096];
    std::uint32_t code = 0;
    if (UserTempDirectory(root, sizeof root, code) == 0)
      return Fail("cannot use a temporary folder of your own for this run's settings: " +
                  std::string(std::strerror(static_cast<int>(code))));
    if (!overlay.Create(root, error))
      return Fail(error);
  }
  ::setenv("KESTRIN_REGISTRY", overlay.Path().c_str(), 1);

  LoadedModule module;
  if (!LoadModule(modulePath, module, error))
    return Fail(error);

  // The screen model takes the terminal's size, so the terminal opens first.
  const bool onTerminal = interactive && terminal.Open(utf8, colour);
  int status = kExitNoReport;
  bool reportFailed = false;
  bool settingsWarned = false;
  // Lines for standard error wait while the terminal shows the screen.
  std::vector<std::string> notices;
  const auto notice = [&](const std::string& line) {
    if (terminal.IsOpen())
      notices.push_back(line);
    else
      std::cerr << line << '\n';
  };
  {
    BoxExplanations explanations(messages, editor, !onTerminal, ClientLibraryFound);
    ConsoleHost host(std::move(messages), editor, EditorTitle(options, editor), input,
                     onTerminal ? &terminal : nullptr, std::cerr, utf8 && ::isatty(STDERR_FILENO));
    host.AddObserver(explanations);
    host.AddObserver(overlay);
    if (!onTerminal) {
      host.SetPasswordPrompt(PromptPassword);
      host.SetTranscriptIsTerminal(::isatty(STDERR_FILENO) != 0);
    }

    PluginStartupInfo record;
    host.FillStartupInfo(record, modulePath);
    module.setStartupInfo(&record);

    PluginInfo info;
    std::memset(&info, 0, sizeof info);
    info.StructSize = sizeof info;
    module.getPluginInfo(&info);
    if ((info.Flags & kPluginFlagEditor) == 0 || info.PluginMenuStringsNumber < 1 ||
        info.PluginMenuStrings == nullptr || info.PluginMenuStrings[0] == nullptr) {
      terminal.Close();
      module.exitFar();
      UnloadModule(module);
      return Fail("the plugin module offers no item in the editor's plugin menu");
    }
    host.SetMenuText(info.PluginMenuStrings[0]);
    terminal.SetTitle(SplitHotkey(info.PluginMenuStrings[0]).shown + " - " +
                      EditorTitle(options, editor));

    // As in the file manager's editor, the plugin can be picked again after
    // its report: the password and a held session are still there.
    const bool toTerminal = ::isatty(STDOUT_FILENO);
    host.DrawEditor();
    do {
      module.openPlugin(kOpenFromEditor, 0);
      host.ClearProgressLine();
      if (overlay.WriteThrough() == SettingsOverlay::Outcome::Failed && !settingsWarned) {
        notice(UnsavedSettingsWarning(settingsPath));
        settingsWarned = true;
      }
      const std::vector<ViewRequest> views = host.TakeViewRequests();
      if (!views.empty() && toTerminal)
        terminal.Suspend();
      for (const ViewRequest& view : views) {
        const ReportOutcome outcome =
            ShowReport(view, toTerminal, std::cout, "Kestrin: " + EditorTitle(options, editor));
        if (outcome.shown)
          status = kExitReport;
        if (!outcome.problem.empty()) {
          notice("kestrin: " + outcome.problem);
          reportFailed = true;
        }
      }
      if (!views.empty() && toTerminal)
        terminal.Resume();
    } while (host.WaitForNextCommand());
    terminal.Close();
    module.exitFar();
    // What was said below the boxes stays readable once the screen is gone.
    if (onTerminal)
      notices.insert(notices.begin(), explanations.Given().begin(), explanations.Given().end());
  }
  UnloadModule(module);
  for (const std::string& line : notices)
    std::cerr << line << '\n';
  return reportFailed ? kExitNoReport : status;
}

}  // namespace

int main(int argc, char** argv) {
  return Run(argc, argv);
}
