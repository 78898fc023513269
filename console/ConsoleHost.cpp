/*
 * Serves the calls a plugin module makes through its startup record, each C entry reaching the one
 * host that FillStartupInfo registered in gHost. With a terminal, boxes and dialogs are drawn on
 * screen_ and answered by keys through RunModal; without one, they are written to the transcript
 * and answered at once. The screen is kept as Layers (whether the editor is drawn, plus the notes
 * left on it), so Render can draw it again at any size, and a snapshot is a saved copy of those
 * layers. Dialog fills fields from DialogInput on its first showing, tells observers the values
 * before and after, and records whether the default button closed it for TakeConfirmation. Viewer
 * requests wait in a queue until TakeViewRequests takes them.
 */
#include "ConsoleHost.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "DialogView.h"
#include "DisplayText.h"
#include "SignalCleanup.h"
#include "Terminal.h"

namespace kestrin::console {

namespace {

// The host the service entries reach: the one whose record the module holds.
ConsoleHost* gHost = nullptr;

extern "C" {
// Each entry forwards to gHost; before FillStartupInfo, or after that host is destroyed, they
// answer with neutral values: an empty text, -1 for a box or dialog, a null handle, and 0 from the
// viewer and editor control.
const char* KESTRIN_HOST_CALL HostGetMsg(HostModuleNumber module, int msg) {
  return gHost ? gHost->GetMsg(module, msg) : "";
}
int KESTRIN_HOST_CALL HostMessage(HostModuleNumber, unsigned flags, const char* help,
                                  const char* const* items, int count, int buttons) {
  return gHost ? gHost->Message(flags, help, items, count, buttons) : -1;
}
int KESTRIN_HOST_CALL HostDialog(HostModuleNumber, int x1, int y1, int x2, int y2, const char* help,
                                 FarDialogItem* items, int count) {
  return gHost ? gHost->Dialog(x1, y1, x2, y2, help, items, count) : -1;
}
HostHandle KESTRIN_HOST_CALL HostSaveScreen(int x1, int y1, int x2, int y2) {
  return gHost ? gHost->SaveScreen(x1, y1, x2, y2) : nullptr;
}
void KESTRIN_HOST_CALL HostRestoreScreen(HostHandle screen) {
  if (gHost)
    gHost->RestoreScreen(screen);
}
// The viewer's four position arguments are accepted and ignored.
int KESTRIN_HOST_CALL HostViewer(const char* file, const char* title, int, int, int, int,
                                 unsigned flags) {
  return gHost ? gHost->Viewer(file, title, flags) : 0;
}
int KESTRIN_HOST_CALL HostEditorControl(int command, void* param) {
  return gHost ? gHost->EditorControl(command, param) : 0;
}
}  // extern "C"

// Reads at most kDialogItemTextSize - 1 bytes, so an item whose Data lacks a terminator still
// gives a bounded string.
std::string ItemText(const FarDialogItem& item) {
  return std::string(item.Data, strnlen(item.Data, kDialogItemTextSize - 1));
}

// Cuts the text to kDialogItemTextSize - 1 bytes and always writes the terminator after it.
void SetItemText(FarDialogItem& item, const std::string& text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kDialogItemTextSize - 1));
  std::memcpy(item.Data, text.data(), n);
  item.Data[n] = '\0';
}

// The edit line that a label names: on the label's row, the nearest one to
// its left. -1 when there is none.
int FieldOfLabel(const FarDialogItem* items, int count, const std::string& label) {
  // Labels are compared with their full text, hotkey marker included. The first label that has
  // such a field wins; a label with no edit line on its row is skipped. Example: a label at X1 =
  // 20 with edit lines at X1 = 5 and X1 = 12 on the same row gives the one at 12.
  for (int l = 0; l < count; ++l) {
    if (items[l].Type != kDiText || ItemText(items[l]) != label)
      continue;
    int best = -1;
    for (int f = 0; f < count; ++f) {
      const bool isEdit = items[f].Type == kDiEdit || items[f].Type == kDiPasswordEdit;
      if (isEdit && items[f].Y1 == items[l].Y1 && items[f].X1 < items[l].X1 &&
          (best < 0 || items[f].X1 > items[best].X1))
        best = f;
    }
    if (best >= 0)
      return best;
  }
  return -1;
}

// The first check box whose text, hotkey marker included, equals the label; -1 when none does.
int CheckBoxOf(const FarDialogItem* items, int count, const std::string& label) {
  for (int i = 0; i < count; ++i)
    if (items[i].Type == kDiCheckBox && ItemText(items[i]) == label)
      return i;
  return -1;
}

std::string Shown(const std::string& label) {
  return SplitHotkey(label).shown;
}

}  // namespace

// Without a terminal the screen model is 80 by 25.
ConsoleHost::ConsoleHost(std::vector<std::string> messages, const EditorText& editor,
                         std::string fileName, DialogInput input, Terminal* terminal,
                         std::ostream& transcript, bool utf8)
    : messages_(std::move(messages)),
      editor_(editor),
      fileName_(std::move(fileName)),
      input_(std::move(input)),
      terminal_(terminal),
      transcript_(transcript),
      utf8_(utf8),
      screen_(terminal ? terminal->Width() : 80, terminal ? terminal->Height() : 25) {}

ConsoleHost::~ConsoleHost() {
  // Cleared only if it still points here, so a host registered later stays reachable.
  if (gHost == this)
    gHost = nullptr;
}

void ConsoleHost::FillStartupInfo(PluginStartupInfo& record, const std::string& modulePath) {
  // Zeroing first leaves every field not set below at zero and keeps ModuleName terminated, since
  // at most its size minus one bytes are copied.
  std::memset(&record, 0, sizeof record);
  record.StructSize = sizeof record;
  const std::size_t n = std::min(modulePath.size(), sizeof record.ModuleName - 1);
  std::memcpy(record.ModuleName, modulePath.data(), n);
  record.ModuleNumber = moduleNumber_;
  record.RootKey = kRootKey;
  record.Dialog = HostDialog;
  record.Message = HostMessage;
  record.GetMsg = HostGetMsg;
  record.SaveScreen = HostSaveScreen;
  record.RestoreScreen = HostRestoreScreen;
  record.Viewer = HostViewer;
  record.EditorControl = HostEditorControl;
  // From here on the module's calls through the record reach this host.
  gHost = this;
}

const std::string& ConsoleHost::Text(int msg) const {
  // An out-of-range message number gives a static empty string, so GetMsg returns a usable pointer
  // for any number; messages_ is not changed after construction, so the pointers stay valid for
  // the host's life.
  static const std::string kNone;
  return msg >= 0 && msg < static_cast<int>(messages_.size())
             ? messages_[static_cast<std::size_t>(msg)]
             : kNone;
}

const char* ConsoleHost::GetMsg(HostModuleNumber, int msg) const {
  return Text(msg).c_str();
}

void ConsoleHost::Show() {
  if (terminal_)
    terminal_->Show(screen_);
}

template <typename View>
void ConsoleHost::RunModal(View& view) {
  // `under` is the screen without the view; it is put back when the view closes, which erases the
  // view. Needs a terminal: callers reach this only when terminal_ is set.
  Screen under = screen_;
  Key key;
  for (;;) {
    view.Draw(screen_);
    Show();
    // A failed read is taken as Escape, so the view closes instead of looping.
    if (!terminal_->ReadKey(key))
      key = Key{KeyCode::Escape};
    // On a new size the layers are drawn again at the terminal's size, that becomes the new
    // `under`, and the view places itself again before the next draw.
    if (key.code == KeyCode::Resize) {
      Render(TerminalWidth(), TerminalHeight());
      under = screen_;
      view.Resize(screen_.Width(), screen_.Height());
      continue;
    }
    if (view.HandleKey(key))
      break;
  }
  screen_ = under;
  Show();
}

int ConsoleHost::TerminalWidth() const {
  return terminal_ ? terminal_->Width() : screen_.Width();
}

int ConsoleHost::TerminalHeight() const {
  return terminal_ ? terminal_->Height() : screen_.Height();
}

void ConsoleHost::Render(int width, int height) {
  // Starts from a blank screen, then the editor if it was drawn, then the notes oldest first so
  // newer ones lie on top.
  screen_ = Screen(width, height);
  if (layers_.editor)
    DrawEditorRows();
  for (const MessageBoxSpec& note : layers_.notes)
    MessageBoxView(note, screen_.Width(), screen_.Height()).Draw(screen_);
  screen_.HideCursor();
}

void ConsoleHost::Resize(int width, int height) {
  Render(width, height);
  Show();
}

void ConsoleHost::DrawEditor() {
  // Drawing the editor drops every note left on the screen.
  layers_ = Layers{true, {}};
  Render(TerminalWidth(), TerminalHeight());
  Show();
}

void ConsoleHost::DrawEditorRows() {
  const int width = screen_.Width();
  const int height = screen_.Height();
  screen_.Fill(Rect{0, 0, width, height}, Style::Editor);
  screen_.Fill(Rect{0, 0, width, 1}, Style::EditorBar);
  screen_.PutText(1, 0, fileName_, Style::EditorBar, std::max(width - 2, 0));
  // The block's first line stands a few lines from the top, as after a search.
  const int top = std::max(editor_.BlockStartLine() - 3, 0);
  for (int row = 1; row < height - 1; ++row) {
    const int index = top + row - 1;
    if (index >= editor_.LineCount())
      break;
    const std::string& line = editor_.Line(index);
    const std::u32string shown = DecodeText(line);
    int start = -1;
    int end = -1;
    // Selection yields -1 for `start` when the line has no block, and -1 for `end` when the block
    // runs past the line's end.
    editor_.Selection(index, start, end);
    // The selection counts bytes; the screen, characters.
    if (start >= 0)
      start = ColumnOfByte(line, static_cast<std::size_t>(start));
    // Example: a 5-character line with the block from column 2 gives end = 5; on an empty line
    // with start 0, end = 1, so one cell still shows the block.
    if (start >= 0 && end < 0)
      end =
          std::max(static_cast<int>(shown.size()), start + 1);  // the block runs to the line's end
    else if (end >= 0)
      end = ColumnOfByte(line, static_cast<std::size_t>(end));
    for (int x = 0; x < width; ++x) {
      const bool selected = start >= 0 && x >= start && x < end;
      const char32_t ch =
          x < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(x)] : U' ';
      // Tabs are drawn as one space, not expanded, so screen columns match character indices.
      screen_.PutCode(x, row, ch == U'\t' ? U' ' : ch,
                      selected ? Style::EditorBlock : Style::Editor);
    }
  }
  screen_.Fill(Rect{0, height - 1, width, 1}, Style::EditorBar);
  // After a command the bar offers running the plugin again; during one it names the plugin.
  const std::string bar = commandDone_ ? "Enter " + Shown(menuText_) + " again   Esc Quit"
                                       : "Plugin: " + Shown(menuText_);
  screen_.PutText(1, height - 1, bar, Style::EditorBar, std::max(width - 2, 0));
}

DialogValues ConsoleHost::ReadDialogValues(const FarDialogItem* items, int count) const {
  DialogValues values;
  // Each value is found by its label's message text, so a dialog without that label leaves the
  // value empty.
  const auto field = [&](int label, std::optional<std::string>& value) {
    const int item = FieldOfLabel(items, count, Text(label));
    if (item >= 0)
      value = ItemText(items[item]);
  };
  const auto check = [&](int label, std::optional<bool>& value) {
    const int item = CheckBoxOf(items, count, Text(label));
    if (item >= 0)
      value = items[item].Selected != 0;
  };
  field(kMsgAliasLabel, values.alias);
  field(kMsgUserLabel, values.user);
  field(kMsgPasswordLabel, values.password);
  field(kMsgPlanTableLabel, values.planTable);
  field(kMsgSkipSymbolsLabel, values.skipSymbols);
  field(kMsgCommentsLabel, values.comments);
  check(kMsgAutoDisconnectCheck, values.autoDisconnect);
  check(kMsgBuildCheck, values.build);
  check(kMsgDropCheck, values.drop);
  return values;
}

std::vector<std::string> ConsoleHost::LinesAfter(const MessageBoxSpec& box) {
  std::vector<std::string> lines;
  // Lines are gathered in the order the observers were added.
  for (HostObserver* observer : observers_)
    for (std::string& line : observer->AfterBox(box))
      lines.push_back(std::move(line));
  return lines;
}

void ConsoleHost::ClearProgressLine() {
  if (!progressLineShown_)
    return;
  // A carriage return followed by erase-to-end-of-line wipes the progress line in place.
  transcript_ << "\r\x1b[K";
  transcript_.flush();
  progressLineShown_ = false;
}

int ConsoleHost::Message(unsigned flags, const char*, const char* const* items, int count,
                         int buttons) {
  const MessageBoxSpec request = MakeMessageBox(flags, items, count, buttons);
  // Only boxes with buttons get observers' extra lines; notes without buttons get none.
  const std::vector<std::string> after =
      request.buttons.empty() ? std::vector<std::string>{} : LinesAfter(request);
  // The drop question is recognised by exactly two buttons whose texts equal the keep and drop
  // messages, in that order. A given answer maps true to index 1 (drop) and false to index 0
  // (keep).
  const bool dropQuestion = request.buttons.size() == 2 &&
                            request.buttons[0] == Text(kMsgKeepButton) &&
                            request.buttons[1] == Text(kMsgDropButton);
  std::optional<int> preset;
  if (dropQuestion && input_.dropAnswer)
    preset = *input_.dropAnswer ? 1 : 0;

  if (!terminal_) {
    ClearProgressLine();
    // A note on a terminal transcript becomes one line of its non-empty, non-separator texts
    // joined by spaces, written without a newline so the next note or a restore erases it.
    if (request.buttons.empty() && transcriptTerminal_) {
      // One line, to be overwritten: what the note says.
      std::string line;
      for (const std::string& text : request.lines)
        if (!text.empty() && text != kSeparatorItem)
          line += (line.empty() ? "" : " ") + text;
      transcript_ << line;
      transcript_.flush();
      progressLineShown_ = true;
      return -1;
    }
    for (const std::string& row : RenderMessageBox(request, utf8_))
      transcript_ << row << '\n';
    if (request.buttons.empty()) {
      transcript_.flush();
      return -1;
    }
    // Without a preset the first button is taken; `buttons` is not empty here, since the empty
    // case returned above.
    const int answer = preset.value_or(0);
    transcript_ << "-> " << Shown(request.buttons[static_cast<std::size_t>(answer)]) << '\n';
    for (const std::string& line : after)
      transcript_ << line << '\n';
    transcript_.flush();
    return answer;
  }

  MessageBoxView box(request, screen_.Width(), screen_.Height());
  box.SetNotes(after);
  // A note goes into the layers so it survives a redraw or resize; the module gets -1 at once and
  // keeps working under it.
  if (request.buttons.empty()) {
    // A note stays until the module restores the screen under it.
    layers_.notes.push_back(request);
    box.Draw(screen_);
    Show();
    return -1;
  }
  // With a preset answer the box is never shown on the terminal.
  if (preset)
    return *preset;
  RunModal(box);
  return box.Result();
}

void ConsoleHost::FillDialog(FarDialogItem* items, int count) {
  // Only values given in input_ are typed in; the password is filled last.
  struct FieldValue {
    int label;
    const std::optional<std::string>* value;
  } fields[] = {
      {kMsgAliasLabel, &input_.alias},         {kMsgUserLabel, &input_.user},
      {kMsgPlanTableLabel, &input_.planTable}, {kMsgSkipSymbolsLabel, &input_.skipSymbols},
      {kMsgCommentsLabel, &input_.comments},   {kMsgPasswordLabel, &input_.password}};
  for (const FieldValue& field : fields) {
    if (!*field.value)
      continue;
    const int item = FieldOfLabel(items, count, Text(field.label));
    if (item < 0) {
      // On a terminal the user sees the dialog; the error stream would
      // write over it.
      if (!terminal_)
        transcript_ << "kestrin: the dialog has no field \"" << Shown(Text(field.label)) << "\"\n";
      continue;
    }
    SetItemText(items[item], **field.value);
  }
  struct CheckValue {
    int label;
    const std::optional<bool>* value;
  } checks[] = {{kMsgAutoDisconnectCheck, &input_.autoDisconnect},
                {kMsgBuildCheck, &input_.build},
                {kMsgDropCheck, &input_.drop}};
  for (const CheckValue& check : checks) {
    if (!*check.value)
      continue;
    const int item = CheckBoxOf(items, count, Text(check.label));
    if (item < 0) {
      if (!terminal_)
        transcript_ << "kestrin: the dialog has no check box \"" << Shown(Text(check.label))
                    << "\"\n";
      continue;
    }
    items[item].Selected = **check.value ? 1 : 0;
  }
}

int ConsoleHost::Dialog(int x1, int y1, int x2, int y2, const char*, FarDialogItem* items,
                        int count) {
  // An empty or null item list is cancelled without counting as a showing.
  if (items == nullptr || count <= 0)
    return -1;
  // Only the first showing is filled and prompted for; later showings keep whatever the items
  // hold.
  const bool first = dialogShowings_++ == 0;
  if (first) {
    // The password is asked only in a scripted run with no password given and a prompt set. The
    // name comes from the given user, else the dialog's user field, else "the user"; the prompt
    // may return nothing, leaving the password unset.
    if (!terminal_ && !input_.password && prompt_) {
      const int user = FieldOfLabel(items, count, Text(kMsgUserLabel));
      const std::string name = input_.user.value_or(user >= 0 ? ItemText(items[user]) : "");
      input_.password = prompt_("Password for " + (name.empty() ? "the user" : name) + ": ");
    }
    FillDialog(items, count);
  }
  const DialogValues shown = ReadDialogValues(items, count);
  for (HostObserver* observer : observers_)
    observer->DialogShown(shown);

  int result = -1;
  if (!terminal_) {
    if (!first) {
      // The same input would be refused again: nothing else can be typed.
      transcript_ << "kestrin: the dialog came back after its input was refused; it is "
                     "cancelled\n";
      transcript_.flush();
    } else {
      // A scripted first showing presses the first default button, or cancels with -1 when the
      // dialog has none.
      for (int i = 0; i < count && result < 0; ++i)
        if (items[i].DefaultButton != 0)
          result = i;
    }
  } else {
    DialogView view(items, count, x1, y1, x2, y2, screen_.Width(), screen_.Height());
    RunModal(view);
    result = view.Result();
  }
  // Overwritten by every dialog, so only the last one counts for TakeConfirmation.
  confirmed_ = result >= 0 && result < count && items[result].DefaultButton != 0;
  const DialogValues closed = ReadDialogValues(items, count);
  for (HostObserver* observer : observers_)
    observer->DialogClosed(closed, confirmed_);
  return result;
}

HostHandle ConsoleHost::SaveScreen(int, int, int, int) {
  // Every snapshot is of the whole screen (what it shows, to be drawn again at
  // the size of the moment it is restored): that is all the module asks for.
  auto snapshot = std::make_unique<Layers>(layers_);
  // The handle is the heap copy's address, unique while it stays in the map; OpenSnapshots counts
  // those not yet restored.
  HostHandle handle = snapshot.get();
  snapshots_.emplace(handle, std::move(snapshot));
  return handle;
}

void ConsoleHost::RestoreScreen(HostHandle handle) {
  // The progress line is erased even when the handle is unknown.
  ClearProgressLine();
  const auto found = snapshots_.find(handle);
  if (found == snapshots_.end())
    return;  // not a snapshot of this host, or one restored already
  layers_ = *found->second;
  snapshots_.erase(found);
  // Drawn at the screen's current size, which Render keeps at the terminal's size after each
  // resize.
  Render(screen_.Width(), screen_.Height());
  Show();
}

int ConsoleHost::Viewer(const char* file, const char* title, unsigned flags) {
  // An unreadable file is refused with 0 and nothing is queued; the title defaults to the path.
  if (file == nullptr || ::access(file, R_OK) != 0)
    return 0;
  views_.push_back(ViewRequest{file, title ? title : file, flags});
  if (flags & kViewerDeleteOnClose)
    WatchFileToDelete(file);
  return 1;
}

int ConsoleHost::EditorControl(int command, void* param) {
  return editor_.Control(command, param);
}

bool ConsoleHost::WaitForNextCommand() {
  if (!terminal_)
    return false;
  // Set before drawing so the key bar offers the next command.
  commandDone_ = true;
  DrawEditor();
  Key key;
  // A failed read ends the wait as a request to leave.
  while (terminal_->ReadKey(key)) {
    switch (key.code) {
      case KeyCode::Resize:
        Resize(TerminalWidth(), TerminalHeight());
        break;
      case KeyCode::Enter:
      case KeyCode::F11:
        commandDone_ = false;
        DrawEditor();
        return true;
      case KeyCode::Escape:
      case KeyCode::Interrupt:
      case KeyCode::F10:
        return false;
      case KeyCode::Char:
        if (key.ch == 'q' || key.ch == 'Q')
          return false;
        break;
      default:
        break;
    }
  }
  return false;
}

bool ConsoleHost::TakeConfirmation() {
  // Read-and-clear: a second call without a new dialog returns false.
  const bool confirmed = confirmed_;
  confirmed_ = false;
  return confirmed;
}

std::vector<ViewRequest> ConsoleHost::TakeViewRequests() {
  std::vector<ViewRequest> views;
  // The swap leaves views_ empty for the next command.
  views.swap(views_);
  return views;
}

}  // namespace kestrin::console
