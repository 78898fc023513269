/*
 * Tests the console host that serves the module. The host fills a PluginStartupInfo record with
 * its own services, and the tests call those services through the record, as the module does.
 * ScriptedHost runs without a terminal: it answers boxes and dialogs from a DialogInput and writes
 * them to a transcript. TerminalHost runs on a ScriptedTerminal that replays keys and size changes
 * and keeps every screen it shows. The remaining tests cover ShowReport, which prints or pages a
 * report and deletes it by its flags, and LoadModule, which opens the built module and finds its
 * entry points.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleHost.h"
#include "EnglishMessages.h"
#include "ModuleLoader.h"
#include "ReportViewer.h"
#include "SignalCleanup.h"
#include "Terminal.h"
#include "host/Messages.h"

namespace kestrin::console {
namespace {

std::vector<std::string> English() {
  return testing::EnglishMessages(kMessagesNeeded);
}

// A scripted host over a two-line file, as a run with --yes has it.
struct ScriptedHost {
  // FillStartupInfo points the record's services at this host; the path given is what ModuleName
  // then reports.
  explicit ScriptedHost(DialogInput in = {}) : input(std::move(in)) {
    host.FillStartupInfo(record, "/plugins/kestrin.so");
  }
  // The text the host gives for message number `n`.
  std::string Text(int n) const { return record.GetMsg(record.ModuleNumber, n); }
  std::string Msg(kestrin::Msg msg) const { return Text(static_cast<int>(msg)); }

  // The same two-line file that TerminalHost opens.
  EditorText editor{"select *\nfrom emp\n"};
  DialogInput input;
  std::ostringstream transcript;
  // With a null terminal, boxes and dialogs are answered from input and logged in transcript.
  ConsoleHost host{English(), editor, "q.sql", input, nullptr, transcript, false};
  PluginStartupInfo record;
};

// Only edit and password fields get a width, 17 columns past X1. The memset together with copying
// at most sizeof Data - 1 bytes keeps Data terminated even when the text is cut.
FarDialogItem Item(int type, int x1, int y1, const std::string& text) {
  FarDialogItem item;
  std::memset(&item, 0, sizeof item);
  item.Type = type;
  item.X1 = x1;
  item.Y1 = y1;
  item.X2 = type == kDiEdit || type == kDiPasswordEdit ? x1 + 17 : 0;
  item.Y2 = y1;
  std::strncpy(item.Data, text.c_str(), sizeof item.Data - 1);
  return item;
}

// A dialog of the test's own whose labels are the module's messages, in an
// order of its own, so that fields are found by their labels and not by
// their numbers.
std::vector<FarDialogItem> LabelledDialog(const ScriptedHost& t) {
  std::vector<FarDialogItem> items = {
      Item(kDiDoubleBox, 3, 1, t.Msg(Msg::Title)),
      Item(kDiText, 24, 3, t.Msg(Msg::UserLabel)),  // the user's label before its field
      Item(kDiEdit, 5, 3, "scott"),
      Item(kDiEdit, 5, 4, ""),
      Item(kDiText, 24, 4, t.Msg(Msg::AliasLabel)),
      Item(kDiPasswordEdit, 5, 5, "old"),
      Item(kDiText, 24, 5, t.Msg(Msg::PasswordLabel)),
      Item(kDiCheckBox, 5, 6, t.Msg(Msg::DropAfterUseCheck)),
      Item(kDiCheckBox, 5, 7, t.Msg(Msg::AutoDisconnectCheck)),
      Item(kDiEdit, 5, 8, "plan_table"),
      Item(kDiText, 24, 8, t.Msg(Msg::PlanTableLabel)),
      Item(kDiButton, 0, 10, t.Msg(Msg::Ok)),
      Item(kDiButton, 0, 10, t.Msg(Msg::Explain)),
  };
  // Auto-disconnect starts checked, so the input can be seen clearing it.
  items[8].Selected = 1;
  // The Explain button at index 12 is the default, and a confirmed dialog returns that index.
  items[12].DefaultButton = 1;
  return items;
}

// GetMsg gives an empty string for kMessageCount and for -1, and EditorControl reports the
// selection as a stream block.
TEST(ConsoleHostTest, FillsTheServicesRecordWithItsOwnServices) {
  ScriptedHost t;
  EXPECT_EQ(t.record.StructSize, static_cast<int>(sizeof(PluginStartupInfo)));
  EXPECT_STREQ(t.record.RootKey, "Software\\Far\\Plugins");
  EXPECT_STREQ(t.record.ModuleName, "/plugins/kestrin.so");
  for (const void* service : {reinterpret_cast<const void*>(t.record.Dialog),
                              reinterpret_cast<const void*>(t.record.Message),
                              reinterpret_cast<const void*>(t.record.GetMsg),
                              reinterpret_cast<const void*>(t.record.SaveScreen),
                              reinterpret_cast<const void*>(t.record.RestoreScreen),
                              reinterpret_cast<const void*>(t.record.Viewer),
                              reinterpret_cast<const void*>(t.record.EditorControl)})
    EXPECT_NE(service, nullptr);
  EXPECT_EQ(t.Msg(Msg::Ok), "OK");
  EXPECT_EQ(t.Msg(Msg::Title), "Kestrin");
  EXPECT_EQ(t.Text(kMessageCount), "");
  EXPECT_EQ(t.Text(-1), "");

  EditorInfo info{};
  t.record.EditorControl(kEditorGetInfo, &info);
  EXPECT_EQ(info.BlockType, kBlockStream);
}

// A box with one button returns that button's index, 0, and logs "-> OK"; a box with no buttons
// returns -1. Each frame is as wide as its widest line, with the title set into the top border.
TEST(ConsoleHostTest, WritesBoxesToTheTranscriptAndAnswersWithTheFirstButton) {
  ScriptedHost t;
  const char* notice[] = {"Kestrin", "", "The statement is empty", "", "\x01", "OK"};
  EXPECT_EQ(t.record.Message(1, 0x1, nullptr, notice, 6, 1), 0);
  const char* note[] = {"", "", "Connecting to Oracle...", ""};
  EXPECT_EQ(t.record.Message(1, 0, nullptr, note, 4, 0), -1);
  EXPECT_EQ(t.transcript.str(),
            "+======= Kestrin ========+\n"
            "|                        |\n"
            "| The statement is empty |\n"
            "|                        |\n"
            "+------------------------+\n"
            "|         [ OK ]         |\n"
            "+========================+\n"
            "-> OK\n"
            "+=========================+\n"
            "|                         |\n"
            "| Connecting to Oracle... |\n"
            "|                         |\n"
            "+=========================+\n");
}

// Only the box whose last two items are the Keep and Drop buttons counts as the drop question. A
// dropAnswer of true picks Drop (1), while no answer or false picks Keep (0). The other box has
// the same buttons in the opposite order and always gets 0.
TEST(ConsoleHostTest, AnswersTheDropQuestionAsAskedAndNoOtherBox) {
  const struct {
    std::optional<bool> dropAnswer;
    int drop;   // the drop question's answer
    int other;  // another two-button box's answer
  } cases[] = {{std::nullopt, 0, 0}, {true, 1, 0}, {false, 0, 0}};
  for (const auto& c : cases) {
    DialogInput input;
    input.dropAnswer = c.dropAnswer;
    ScriptedHost t(input);
    const std::string keep = t.Msg(Msg::KeepButton), drop = t.Msg(Msg::DropButton);
    const char* question[] = {"Kestrin", "", "q1", "q2", "", "\x01", keep.c_str(), drop.c_str()};
    EXPECT_EQ(t.record.Message(1, 1, nullptr, question, 8, 2), c.drop);
    const char* other[] = {"Kestrin", "?", drop.c_str(), keep.c_str()};
    EXPECT_EQ(t.record.Message(1, 1, nullptr, other, 4, 2), c.other);
    EXPECT_NE(t.transcript.str().find(c.drop ? "-> Drop\n" : "-> Keep\n"), std::string::npos);
  }
}

// Each field is found by the label on its own row, not by its index, so the user field at index 2
// is filled even though its label comes first. The input asks for a build check box the dialog
// lacks, so the host names it in the transcript.
TEST(ConsoleHostTest, TypesTheOptionsIntoTheFieldsTheirLabelsNameAndPressesTheDefault) {
  DialogInput input;
  input.alias = "demo";
  input.user = "adams";
  input.password = "secret";
  input.planTable = "my_plan";
  input.drop = true;
  input.autoDisconnect = false;
  input.build = true;  // the dialog has no such check box
  ScriptedHost t(input);
  std::vector<FarDialogItem> items = LabelledDialog(t);
  EXPECT_EQ(
      t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), static_cast<int>(items.size())),
      12);
  EXPECT_STREQ(items[2].Data, "adams");
  EXPECT_STREQ(items[3].Data, "demo");
  EXPECT_STREQ(items[5].Data, "secret");
  EXPECT_STREQ(items[9].Data, "my_plan");
  EXPECT_EQ(items[7].Selected, 1);
  EXPECT_EQ(items[8].Selected, 0);
  EXPECT_EQ(t.transcript.str(),
            "kestrin: the dialog has no check box \"Build plan table if it does not exist\"\n");

  // Shown again after a refusal, the same input would be refused again.
  EXPECT_EQ(
      t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), static_cast<int>(items.size())),
      -1);
  EXPECT_NE(t.transcript.str().find("the dialog came back"), std::string::npos);
}

// Without a given password the host prompts once, naming the user field's value; a given password
// is typed as it is and the prompt is never called.
TEST(ConsoleHostTest, AsksForThePasswordOnlyWhenNoneWasGiven) {
  for (const bool given : {false, true}) {
    DialogInput input;
    if (given)
      input.password = "env";
    ScriptedHost t(input);
    std::vector<std::string> prompts;
    t.host.SetPasswordPrompt([&](const std::string& prompt) {
      prompts.push_back(prompt);
      return std::optional<std::string>("typed");
    });
    std::vector<FarDialogItem> items = LabelledDialog(t);
    t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), static_cast<int>(items.size()));
    EXPECT_STREQ(items[5].Data, given ? "env" : "typed");
    EXPECT_EQ(prompts, given ? std::vector<std::string>{}
                             : std::vector<std::string>{"Password for scott: "});
  }
}

// Each handle restores its screen once. A repeated, null or foreign handle changes neither the
// screen nor the count of open snapshots, which drops only from 2 to 1 here.
TEST(ConsoleHostTest, RestoresEachSnapshotOnceAndIgnoresStrangeHandles) {
  ScriptedHost t;
  const Screen blank = t.host.CurrentScreen();
  HostHandle first = t.record.SaveScreen(0, 0, -1, -1);
  t.host.DrawEditor();
  EXPECT_FALSE(t.host.CurrentScreen() == blank);
  HostHandle second = t.record.SaveScreen(0, 0, -1, -1);
  EXPECT_EQ(t.host.OpenSnapshots(), 2);
  t.record.RestoreScreen(first);
  EXPECT_TRUE(t.host.CurrentScreen() == blank);
  t.record.RestoreScreen(first);  // restored already
  t.record.RestoreScreen(nullptr);
  int notAHandle = 0;
  t.record.RestoreScreen(&notAHandle);
  EXPECT_TRUE(t.host.CurrentScreen() == blank);
  EXPECT_EQ(t.host.OpenSnapshots(), 1);
  t.record.RestoreScreen(second);
  EXPECT_FALSE(t.host.CurrentScreen() == blank);
  EXPECT_EQ(t.host.OpenSnapshots(), 0);
}

// The process id in the name keeps test processes running at the same time from sharing a file.
std::string TempFile(const std::string& name, const std::string& content) {
  const std::string path =
      ::testing::TempDir() + "kestrin-console-" + std::to_string(::getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Viewer returns 1 and queues a request only for a file it can read. TakeViewRequests hands over
// the queue and empties it.
TEST(ConsoleHostTest, TheViewerTakesReadableFilesForAfterTheCommand) {
  ScriptedHost t;
  const std::string report = TempFile("view.txt", "x\r\n");
  EXPECT_EQ(t.record.Viewer(report.c_str(), report.c_str(), 0, 0, -1, -1, 3), 1);
  EXPECT_EQ(t.record.Viewer("/nonexistent/report", "t", 0, 0, -1, -1, 3), 0);
  const std::vector<ViewRequest> views = t.host.TakeViewRequests();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].path, report);
  EXPECT_EQ(views[0].flags, 3u);
  EXPECT_TRUE(t.host.TakeViewRequests().empty());
  // Asked to be deleted, the report is watched for a signal meanwhile.
  ForgetFileToDelete(report);
  ::unlink(report.c_str());
}

// Both flag values print the same text, turning each CR LF into LF and keeping a lone CR. Flags 3
// deletes the file afterwards and flags 1 leaves it.
TEST(ConsoleHostTest, PrintsTheReportWithUnixLineEndsAndDeletesItWhenAsked) {
  for (const unsigned flags : {1u, 3u}) {
    const std::string report =
        TempFile("report.txt", "select 1\r\nfrom dual \n\r\nSELECT STATEMENT\r\nx\ry\r\n");
    std::ostringstream out;
    const ReportOutcome outcome = ShowReport(ViewRequest{report, report, flags}, false, out);
    EXPECT_TRUE(outcome.shown);
    EXPECT_EQ(outcome.problem, "");
    EXPECT_EQ(out.str(), "select 1\nfrom dual \n\nSELECT STATEMENT\nx\ry\n");
    EXPECT_EQ(::access(report.c_str(), F_OK) == 0, flags == 1u);
    ::unlink(report.c_str());
  }
  std::ostringstream out;
  const ReportOutcome missing = ShowReport(ViewRequest{"/nonexistent/report", "", 3}, false, out);
  EXPECT_FALSE(missing.shown);
  EXPECT_EQ(missing.problem, "cannot show the report /nonexistent/report");
}

// Sets PAGER for the life of the object, and puts back what was there.
class PagerSetting {
 public:
  // The old value is kept so the destructor can put it back, or unset PAGER if there was none.
  explicit PagerSetting(const std::string& pager) {
    if (const char* before = std::getenv("PAGER"))
      before_ = before;
    ::setenv("PAGER", pager.c_str(), 1);
  }
  ~PagerSetting() {
    if (before_)
      ::setenv("PAGER", before_->c_str(), 1);
    else
      ::unsetenv("PAGER");
  }
  // Copying is deleted, since two copies would each restore PAGER.
  PagerSetting(const PagerSetting&) = delete;
  PagerSetting& operator=(const PagerSetting&) = delete;

 private:
  std::optional<std::string> before_;
};

// With paging on, a pager that exits non-zero or is ended by a signal leaves the report not shown
// and a problem reported. A pager that cannot start falls back to printing, which counts as shown
// while still reporting the problem. Flags 3 means each case also expects the report to be
// deleted.
TEST(ConsoleHostTest, ReportsAPagerThatFailsAndPrintsWhenNoneCanBeStarted) {
  const struct {
    std::string pager;
    bool shown;
    std::string problem;
    bool printed;
  } cases[] = {
      // The pager is given the report's file: grep finds the plan in it.
      {"grep -q 'SELECT STATEMENT'", true, "", false},
      {"grep -q 'no such line'", false,
       "the pager (grep -q 'no such line') failed with exit status 1", false},
      {"sh -c 'kill -TERM $$'", false, "was ended by signal 15", false},
      {"/nonexistent/pager", true, "cannot start the pager (/nonexistent/pager)", true},
  };
  for (const auto& c : cases) {
    PagerSetting pager(c.pager);
    const std::string report = TempFile("paged.txt", "SELECT STATEMENT\r\n");
    std::ostringstream out;
    const ReportOutcome outcome = ShowReport(ViewRequest{report, report, 3}, true, out);
    EXPECT_EQ(outcome.shown, c.shown) << c.pager;
    if (c.problem.empty())
      EXPECT_EQ(outcome.problem, "") << c.pager;
    else
      EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
    EXPECT_EQ(out.str(), c.printed ? "SELECT STATEMENT\n" : "") << c.pager;
    EXPECT_NE(::access(report.c_str(), F_OK), 0) << c.pager << ": the report was not deleted";
  }
}

TEST(ConsoleHostTest, TellsWhetherTheLastDialogWasConfirmedByItsDefaultButton) {
  // Confirmed; then shown again after a refusal and cancelled; then none.
  ScriptedHost t;
  std::vector<FarDialogItem> items = LabelledDialog(t);
  const int count = static_cast<int>(items.size());
  // No dialog has run yet, so there is nothing to confirm; once taken, a confirmation reads false
  // on the next call.
  EXPECT_FALSE(t.host.TakeConfirmation());
  t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), count);
  EXPECT_TRUE(t.host.TakeConfirmation());
  EXPECT_FALSE(t.host.TakeConfirmation());
  t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), count);
  t.record.Dialog(1, -1, -1, 75, 19, nullptr, items.data(), count);
  EXPECT_FALSE(t.host.TakeConfirmation());
}

// A terminal that is never opened: it keeps what it was last shown, and reads
// the keys it was given; a change of size comes as the Resize key, after
// which it has the new size.
class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal(int width, int height) : width_(width), height_(height) {}

  void Press(std::vector<Key> keys) {
    for (const Key& key : keys)
      steps_.push_back(Step{key, 0, 0});
  }
  // A resize is queued like a key, and the new size only takes effect when ReadKey reaches it.
  void ResizeTo(int width, int height) { steps_.push_back(Step{{KeyCode::Resize}, width, height}); }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Show(const Screen& screen) override { shown_.push_back(screen); }
  // Returns false once no steps remain.
  bool ReadKey(Key& key) override {
    if (steps_.empty())
      return false;
    const Step step = steps_.front();
    steps_.erase(steps_.begin());
    if (step.key.code == KeyCode::Resize) {
      width_ = step.width;
      height_ = step.height;
    }
    key = step.key;
    return true;
  }

  // The screens shown, in order.
  const std::vector<Screen>& Shown() const { return shown_; }

 private:
  struct Step {
    Key key;
    int width, height;
  };
  int width_, height_;
  std::vector<Step> steps_;
  std::vector<Screen> shown_;
};

// A host on a terminal over the same file as the scripted one.
struct TerminalHost {
  // The menu text appears on the bottom row as " Plugin: Kestrin".
  explicit TerminalHost(int width, int height) : terminal(width, height) {
    host.FillStartupInfo(record, "/plugins/kestrin.so");
    host.SetMenuText("Kestrin");
  }

  ScriptedTerminal terminal;
  EditorText editor{"select *\nfrom emp\n"};
  std::ostringstream transcript;
  ConsoleHost host{English(), editor, "q.sql", DialogInput{}, &terminal, transcript, false};
  PluginStartupInfo record;
};

bool OnScreen(const Screen& screen, const std::string& text) {
  for (const std::string& row : screen.Rows())
    if (row.find(text) != std::string::npos)
      return true;
  return false;
}

// Resize redraws the editor and the note at 40x10. The 27-by-5 box stays centred: column (40 − 27)
// / 2 = 6 and row 2.
TEST(ConsoleHostTest, DrawsTheEditorAndItsNotesAgainAtANewSize) {
  TerminalHost t(80, 25);
  t.host.DrawEditor();
  const char* note[] = {"", "", "Connecting to Oracle...", ""};
  t.record.Message(1, 0, nullptr, note, 4, 0);
  const Screen full = t.host.CurrentScreen();

  t.host.Resize(40, 10);
  const std::vector<std::string> small = t.terminal.Shown().back().Rows();
  EXPECT_EQ(small, (std::vector<std::string>{
                       " q.sql                                  ",
                       "sele                                    ",
                       "from  +=========================+       ",
                       "      |                         |       ",
                       "      | Connecting to Oracle... |       ",
                       "      |                         |       ",
                       "      +=========================+       ",
                       "                                        ",
                       "                                        ",
                       " Plugin: Kestrin                        ",
                   }));

  // A snapshot is drawn at the size of the moment it is restored.
  HostHandle withNote = t.record.SaveScreen(0, 0, -1, -1);
  // Back at 80x25, the screen is identical to the one first drawn at that size.
  t.host.Resize(80, 25);
  EXPECT_TRUE(t.terminal.Shown().back() == full);
  t.host.DrawEditor();
  t.host.Resize(50, 12);
  // The snapshot was taken at 40x10 but is drawn at the 50-column size in force when it is
  // restored.
  t.record.RestoreScreen(withNote);
  EXPECT_EQ(t.terminal.Shown().back().Width(), 50);
  EXPECT_TRUE(OnScreen(t.terminal.Shown().back(), "Connecting to Oracle..."));
}

TEST(ConsoleHostTest, ADialogFollowsTheTerminalsSizeAndKeepsWhatWasTyped) {
  ScriptedHost labels;
  std::vector<FarDialogItem> items = LabelledDialog(labels);
  // The scripted host only supplies the labels; the dialog runs through this host's record on the
  // terminal.
  TerminalHost t(100, 30);  // the host the services reach
  t.host.DrawEditor();
  // These bounds make the frame 69 columns (3 to 71) by 11 rows (1 to 11).
  items[0].X2 = 71;  // a frame round the items
  items[0].Y2 = 11;
  // The user's field has the focus; the terminal shrinks below the dialog's
  // size, and grows again.
  t.terminal.Press({{KeyCode::Char, 'x'}});
  t.terminal.ResizeTo(40, 12);
  t.terminal.Press({{KeyCode::Char, 'y'}});
  t.terminal.ResizeTo(100, 30);
  t.terminal.Press({{KeyCode::Enter}});
  const int result =
      t.record.Dialog(1, -1, -1, 75, 13, nullptr, items.data(), static_cast<int>(items.size()));
  // Enter presses the default button. Both typed characters reached the focused user field across
  // the two resizes.
  EXPECT_EQ(result, 12);
  EXPECT_STREQ(items[2].Data, "scottxy");

  // On the small screen the focused field, with the cursor, is on it.
  const Screen* small = nullptr;
  // Keeps the last 40-column screen that shows the typed text, where the cursor sits just after
  // it.
  for (const Screen& shown : t.terminal.Shown())
    if (shown.Width() == 40 && OnScreen(shown, "scottxy"))
      small = &shown;
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(small->CursorVisible());
  EXPECT_EQ(small->Rows()[static_cast<std::size_t>(small->CursorY())].substr(
                static_cast<std::size_t>(small->CursorX()) - 7, 7),
            "scottxy");
  // Grown again, the dialog is whole: its frame's four corners are on the
  // screen, and the editor round it.
  const Screen& grown = t.terminal.Shown()[t.terminal.Shown().size() - 2];
  // The screen before last is the final one with the dialog, since the last is drawn after it
  // closes. Centred in 100x30, the frame's left edge is at (100 − 69) / 2 = 15 and its top at (30
  // − 11) / 2 = 9, which puts the opposite corner at column 83, row 19.
  ASSERT_EQ(grown.Width(), 100);
  const std::vector<std::string> rows = grown.Rows();
  EXPECT_EQ(rows[9].substr(15, 3), "+==");
  EXPECT_EQ(rows[19].substr(81, 3), "==+");
  EXPECT_NE(rows[9].find("= Kestrin ="), std::string::npos);
  EXPECT_EQ(rows[0].substr(0, 7), " q.sql ");
  // Closed, the editor alone is left.
  EXPECT_FALSE(OnScreen(t.terminal.Shown().back(), "Kestrin ="));
}

// Right moves the focus from Keep to Drop, and the focus survives the resize to 30x6, so Enter
// returns 1. The '&' in each button's text is not drawn.
TEST(ConsoleHostTest, AMessageBoxKeepsItsFocusedButtonThroughAResize) {
  TerminalHost t(80, 25);
  t.host.DrawEditor();
  const char* question[] = {"Kestrin", "Drop it anyway?", "&Keep", "&Drop"};
  t.terminal.Press({{KeyCode::Right}});
  t.terminal.ResizeTo(30, 6);
  t.terminal.Press({{KeyCode::Enter}});
  EXPECT_EQ(t.record.Message(1, 1, nullptr, question, 4, 2), 1);
  const Screen& small = t.terminal.Shown()[t.terminal.Shown().size() - 2];
  EXPECT_EQ(small.Width(), 30);
  EXPECT_TRUE(OnScreen(small, "[ Keep ] [ Drop ]"));
}

// LoadModule finds all four entry points in the built module, and UnloadModule clears library. A
// path that cannot be opened fails with that path in the error.
TEST(ConsoleHostTest, LoadsTheModuleByItsFourEntryPoints) {
  LoadedModule module;
  std::string error;
  ASSERT_TRUE(LoadModule(KESTRIN_MODULE_PATH, module, error)) << error;
  EXPECT_NE(module.setStartupInfo, nullptr);
  EXPECT_NE(module.getPluginInfo, nullptr);
  EXPECT_NE(module.openPlugin, nullptr);
  EXPECT_NE(module.exitFar, nullptr);
  UnloadModule(module);
  EXPECT_EQ(module.library, nullptr);

  EXPECT_FALSE(LoadModule("/nonexistent/kestrin.so", module, error));
  EXPECT_NE(error.find("cannot load the plugin module /nonexistent/kestrin.so"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace kestrin::console
