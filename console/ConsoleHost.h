// The console host's services: what the file manager gives a plugin, given
// here by a terminal program. One ConsoleHost fills the PluginStartupInfo the
// module receives; its service entries reach the host through plain
// functions, as the module calls them.
//
// The host runs either on a terminal (dialogs and boxes drawn on the screen
// model and answered by keys) or scripted (no terminal, or --yes): then the
// dialog's default button is pressed once, every box is written to the
// transcript and answered with its first button (the drop question as asked
// for), and progress notes are written as they come.
//
// On a terminal the screen is kept as what it shows (the editor and the notes
// the module left on it) rather than as its cells, so that a snapshot, and
// the whole screen after a change of the terminal's size, can be drawn again
// at any size.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EditorText.h"
#include "MessageBox.h"
#include "Screen.h"
#include "host/FarAbi.h"

namespace kestrin::console {

class Terminal;

// The registry root key the host gives its plugins.
inline constexpr char kRootKey[] = "Software\\Far\\Plugins";

// Where the host was when the user chose the plugin's item: in the editor.
inline constexpr int kOpenFromEditor = 5;

// The module's message numbers the host looks for on screen, to find the
// fields it fills, the one question it can answer from the command line and
// the boxes it adds a line to.
inline constexpr int kMsgAliasLabel = 3;
inline constexpr int kMsgUserLabel = 4;
inline constexpr int kMsgPasswordLabel = 5;
inline constexpr int kMsgPlanTableLabel = 6;
inline constexpr int kMsgSkipSymbolsLabel = 7;
inline constexpr int kMsgCommentsLabel = 8;
inline constexpr int kMsgAutoDisconnectCheck = 9;
inline constexpr int kMsgBuildCheck = 10;
inline constexpr int kMsgDropCheck = 11;
inline constexpr int kMsgLogonErrorHeader = 12;
inline constexpr int kMsgOracleErrorHeader = 15;
inline constexpr int kMsgDropButton = 23;
inline constexpr int kMsgKeepButton = 24;
inline constexpr int kMsgStatementTooLong = 26;
inline constexpr int kMessagesNeeded = 35;

// What the user asked for before the dialog was shown: values typed into its
// fields, check boxes set, and how to answer.
struct DialogInput {
  std::optional<std::string> alias, user, password, planTable, skipSymbols, comments;
  std::optional<bool> autoDisconnect, build, drop;
  std::optional<bool> dropAnswer;  // true: drop the plan table
};

// The dialog's values, found by their labels: those of fields the dialog
// does not have stay empty.
struct DialogValues {
  std::optional<std::string> alias, user, password, planTable, skipSymbols, comments;
  std::optional<bool> autoDisconnect, build, drop;
};

// What else wants to know of the module's dialog and boxes.
class HostObserver {
 public:
  virtual ~HostObserver() = default;
  // The dialog as it is shown (with the command line's values typed in) and
  // as it was closed: `confirmed` when by its default button.
  virtual void DialogShown(const DialogValues&) {}
  virtual void DialogClosed(const DialogValues&, bool /*confirmed*/) {}
  // Lines to show after a box of the module's: written after it without a
  // terminal, shown below it on one.
  virtual std::vector<std::string> AfterBox(const MessageBoxSpec&) { return {}; }
};

// A report the module asked the viewer to show.
struct ViewRequest {
  std::string path;
  std::string title;
  unsigned flags = 0;
};

class ConsoleHost {
 public:
  // Asks for the password on the terminal, with the prompt; empty when there
  // is no terminal to ask on.
  using PasswordPrompt = std::function<std::optional<std::string>(const std::string& prompt)>;

  // `messages`: the language file's texts; `editor`: the edited file, which
  // must outlive the host; `terminal`: null for a scripted run; boxes and
  // notes of a scripted run go to `transcript`, glyphs in UTF-8 when `utf8`.
  ConsoleHost(std::vector<std::string> messages, const EditorText& editor, std::string fileName,
              DialogInput input, Terminal* terminal, std::ostream& transcript, bool utf8);
  ~ConsoleHost();
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void SetPasswordPrompt(PasswordPrompt prompt) { prompt_ = std::move(prompt); }
  // `observer` must outlive the host.
  void AddObserver(HostObserver& observer) { observers_.push_back(&observer); }
  // Whether the transcript is a terminal: progress notes are then one line,
  // overwritten by the next and erased when the module restores the screen,
  // so that none stays on the screen behind the report's pager.
  void SetTranscriptIsTerminal(bool terminal) { transcriptTerminal_ = terminal; }
  // Erases a progress line left on the transcript.
  void ClearProgressLine();

  // Fills `record` with the host's services, its root key, the module's
  // number and file name. The host becomes the one the service entries reach.
  void FillStartupInfo(PluginStartupInfo& record, const std::string& modulePath);

  // The plugin's menu item, shown in the editor's key bar.
  void SetMenuText(std::string text) { menuText_ = std::move(text); }

  // Draws the editor with its block as the screen behind everything, and
  // shows it on the terminal.
  void DrawEditor();

  // Back in the editor after a command: waits for the user to pick the
  // plugin again (Enter or F11: true) or to leave (Esc, F10 or q: false).
  // A scripted run has one command only.
  bool WaitForNextCommand();

  // Draws the screen again at a new size (the terminal's, when it changed)
  // and shows it.
  void Resize(int width, int height);

  // The reports the viewer was asked to show, in order, taken out of the host.
  // Those to be deleted once shown are watched by SignalCleanup from the
  // moment the module asks: the caller deletes them and forgets them there.
  std::vector<ViewRequest> TakeViewRequests();

  // Whether the last dialog before this call was closed by its default button:
  // the module then stores its settings. False when no dialog was shown since
  // the last call.
  bool TakeConfirmation();

  const Screen& CurrentScreen() const { return screen_; }
  int OpenSnapshots() const { return static_cast<int>(snapshots_.size()); }

  // --- The services ---------------------------------------------------------
  const char* GetMsg(HostModuleNumber module, int msg) const;
  int Message(unsigned flags, const char* help, const char* const* items, int count, int buttons);
  int Dialog(int x1, int y1, int x2, int y2, const char* help, FarDialogItem* items, int count);
  HostHandle SaveScreen(int x1, int y1, int x2, int y2);
  void RestoreScreen(HostHandle screen);
  int Viewer(const char* file, const char* title, unsigned flags);
  int EditorControl(int command, void* param);

 private:
  // What the screen shows under a dialog or box that waits for keys.
  struct Layers {
    bool editor = false;                // the editor has been drawn
    std::vector<MessageBoxSpec> notes;  // the notes on it, oldest first
  };

  const std::string& Text(int msg) const;
  DialogValues ReadDialogValues(const FarDialogItem* items, int count) const;
  std::vector<std::string> LinesAfter(const MessageBoxSpec& box);
  void FillDialog(FarDialogItem* items, int count);
  void Show();
  // Draws the layers on a screen of the size given.
  void Render(int width, int height);
  void DrawEditorRows();
  // The terminal's size, which may have changed since the screen was drawn.
  int TerminalWidth() const;
  int TerminalHeight() const;
  // Shows `view` (a dialog or a box) over the screen and passes it keys
  // until it closes, redrawing it at each change of the terminal's size;
  // then puts back what was under it.
  template <typename View>
  void RunModal(View& view);

  std::vector<std::string> messages_;
  const EditorText& editor_;
  std::string fileName_;
  DialogInput input_;
  Terminal* terminal_;
  std::ostream& transcript_;
  bool utf8_;
  PasswordPrompt prompt_;
  std::vector<HostObserver*> observers_;
  bool transcriptTerminal_ = false;
  bool progressLineShown_ = false;
  std::string menuText_;
  bool commandDone_ = false;  // the key bar offers the next command
  Screen screen_;
  Layers layers_;
  std::map<HostHandle, std::unique_ptr<Layers>> snapshots_;
  std::vector<ViewRequest> views_;
  int dialogShowings_ = 0;
  bool confirmed_ = false;
  int moduleNumber_ = 1;
};

}  // namespace kestrin::console
