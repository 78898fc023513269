// The language files the package ships, English and Russian: the same
// messages with the same conversions, each text fitting where the module
// shows it, hot keys a user can press, and the Russian file in the code page
// the host reads it in.
//
// The dialog and the boxes are not described here again: the module draws
// them with each file's texts through a host that answers GetMsg from that
// file, and the checks measure what the host received. Widths are counted in
// characters, one byte each in both files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "LanguageFile.h"
#include "dialog/ConnectionDialog.h"
#include "fakes/FakeOci.h"
#include "host/Boxes.h"
#include "host/Messages.h"
#include "plugin/TestModule.h"
#include "text/FixedText.h"

namespace kestrin::test {
namespace {

// How the host draws what the module hands it: a button as "[ text ]", a
// check box as "[x] text"; the hot-key marker '&' takes no cell. Its console
// is at least 80 columns wide.
constexpr int kButtonChrome = 4;
constexpr int kCheckBoxChrome = 4;
constexpr int kClassicScreenWidth = 80;

// The widest an integer conversion prints: a 32-bit value with its sign.
constexpr std::string_view kWidestSigned = "-2147483648";
constexpr std::string_view kWidestUnsigned = "4294967295";

// The Russian header as the host reads it: "Русский" in code page 866.
constexpr std::string_view kRussianHeader =
    ".Language=Russian,Russian (\x90\xE3\xE1\xE1\xAA\xA8\xA9)";
constexpr std::string_view kEnglishHeader = ".Language=English,English";

enum class Layout { Latin, Russian };

struct ShippedFile {
  const char* name;
  Layout layout;  // the keyboard its users type hot keys on
};

void PrintTo(const ShippedFile& file, std::ostream* os) {
  *os << file.name;
}

const ShippedFile kEnglish{"kestrin_eng.lng", Layout::Latin};
const ShippedFile kRussian{"kestrin_rus.lng", Layout::Russian};

std::string PathOf(const ShippedFile& file) {
  return std::string(KESTRIN_SOURCE_DIR) + "/lang/" + file.name;
}

std::string Content(const ShippedFile& file) {
  std::ifstream in(PathOf(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Messages(const ShippedFile& file) {
  std::vector<std::string> texts;
  std::string error;
  EXPECT_TRUE(lang::ReadLanguageFile(PathOf(file), kMessageCount, texts, error)) << error;
  return texts;
}

// --- Characters of code page 866 -----------------------------------------

// The Cyrillic letters of code page 866: А-п at 0x80-0xAF, р-я at 0xE0-0xEF,
// Ё and ё at 0xF0 and 0xF1.
bool IsCyrillic(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 && (b <= 0xAF || (b >= 0xE0 && b <= 0xF1));
}

bool IsAsciiLetter(char c) {
  return c > 0 && std::isalpha(static_cast<unsigned char>(c));
}

// The letter as a key press gives it, whichever case was written.
char Lower(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x80)
    return static_cast<char>(std::tolower(b));
  if (b <= 0x8F)
    return static_cast<char>(b + 0x20);  // А-П to а-п
  if (b <= 0x9F)
    return static_cast<char>(b + 0x50);  // Р-Я to р-я
  if (b == 0xF0)
    return static_cast<char>(0xF1);  // Ё to ё
  return c;
}

// --- What a text looks like on the screen ---------------------------------

// The text as drawn: the first '&' marks the hot key and is not shown.
int ShownWidth(std::string_view text) {
  const bool marked = text.find('&') != std::string_view::npos;
  return static_cast<int>(text.size()) - (marked ? 1 : 0);
}

// The hot key a text marks, lowered; '\0' when it marks none, or marks no
// character.
char Hotkey(std::string_view text) {
  const std::size_t amp = text.find('&');
  if (amp == std::string_view::npos || amp + 1 >= text.size())
    return '\0';
  return Lower(text[amp + 1]);
}

bool Typeable(char key, Layout layout) {
  return layout == Layout::Russian ? IsCyrillic(key) : IsAsciiLetter(key);
}

// The printf conversions of a text in order; a '%' that begins none is
// given as "%?" so that it shows up as a difference.
std::vector<std::string> Conversions(const std::string& text) {
  static const std::regex conversion(
      "%([-+ #0]*(\\*|[0-9]+)?(\\.(\\*|[0-9]+))?(hh|h|ll|l|j|z|t|L)?[diouxXeEfFgGaAcspn%])?");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->length(1) > 0 ? it->str() : "%?");
  return found;
}

// The text with each integer conversion filled with the widest value it can
// print: the longest line the module can make of it.
std::string Widest(const std::string& text) {
  static const std::regex signedInt("%[-+ #0]*[0-9]*[di]");
  static const std::regex unsignedInt("%[-+ #0]*[0-9]*[uxX]");
  return std::regex_replace(std::regex_replace(text, signedInt, std::string(kWidestSigned)),
                            unsignedInt, std::string(kWidestUnsigned));
}

// --- The module, speaking one file's language ------------------------------

// The texts GetMsg hands out while a module below is alive; "" for a number
// the file does not hold, as the host gives.
const std::vector<std::string>* g_texts = nullptr;

const char* TextOf(int msg) {
  if (g_texts == nullptr || msg < 0 || msg >= static_cast<int>(g_texts->size()))
    return "";
  return (*g_texts)[static_cast<std::size_t>(msg)].c_str();
}

// A module over the fake host whose GetMsg answers from `texts`; every
// other service is the fake host's.
class SpeakingModule {
 public:
  explicit SpeakingModule(const std::vector<std::string>& texts) : texts_(texts) {
    g_texts = &texts_;
    t_.host.Record().GetMsg = [](auto, int msg) -> const char* { return TextOf(msg); };
    t_.module->SetStartupInfo(&t_.host.Record());
  }
  ~SpeakingModule() { g_texts = nullptr; }
  SpeakingModule(const SpeakingModule&) = delete;
  SpeakingModule& operator=(const SpeakingModule&) = delete;

  // The dialog as the host receives it, with or without a held session.
  HostCall Dialog(bool connected) {
    SetText(t_.module->State().CurrentConnection, connected ? "scott/tiger@orcl" : "");
    t_.host.ClearCalls();
    t_.host.dialogAnswers.push_back([](FarDialogItem*, int) { return -1; });
    EXPECT_EQ(ConnectionDialog(*t_.module), DialogOutcome::Cancelled);
    const std::vector<HostCall> dialogs = t_.host.Of(HostCall::Dialog);
    EXPECT_EQ(dialogs.size(), 1u);
    return dialogs.empty() ? HostCall(HostCall::Dialog) : dialogs.front();
  }

  // Every box the module shows, as the host receives it: each notice, the
  // progress notes, the error boxes with their first lines and the longest
  // code line, and the drop question.
  std::vector<HostCall> Boxes() {
    const HostServices& host = t_.module->Host();
    t_.host.ClearCalls();
    for (Msg notice : {Msg::NoBlock, Msg::BadAlias, Msg::BadUser, Msg::BadPlanTable,
                       Msg::Disconnected, Msg::StatementTooLong, Msg::StatementEmpty})
      ShowNoticeBox(host, kMessageWarning, notice);
    ShowNoticeBox(host, kMessageWarning, Widest(host.GetMsg(Msg::ReportNameFailed)).c_str());
    ShowProgressNote(host, Msg::Connecting);
    ShowProgressNote(host, Msg::Explaining);
    const std::string codeLine = Widest(host.GetMsg(Msg::OracleErrorCode));
    for (Msg first : {Msg::LogonErrorHeader, Msg::OracleErrorHeader})
      ShowDetailBox(host, host.GetMsg(first), codeLine.c_str());
    ShowDetailBox(host, host.GetMsg(Msg::ReportOpenFailed), "C:\\TEMP\\VerUdor\\KES1.tmp");
    AskDropPlanTable(host);
    return t_.host.Boxes();
  }

 private:
  std::vector<std::string> texts_;
  FakeOci oci_;
  TestModule t_{&oci_.Calls()};
};

// --- The checks ------------------------------------------------------------

struct Placed {
  int item;
  int x, y, width;
};

struct DialogGeometry {
  int width = 0;
  FarDialogItem frame{};
  int inset = 0;  // from the frame to the dialog's text column, on either side
};

int ItemWidth(const FarDialogItem& item) {
  const std::string_view text(item.Data, BoundedLength(item.Data, sizeof item.Data));
  switch (item.Type) {
    case kDiEdit:
    case kDiPasswordEdit:
      return item.X2 - item.X1 + 1;
    case kDiButton:
      return ShownWidth(text) + kButtonChrome;
    case kDiCheckBox:
      return ShownWidth(text) + kCheckBoxChrome;
    default:
      return ShownWidth(text);
  }
}

DialogGeometry GeometryOf(const HostCall& dialog) {
  DialogGeometry g;
  g.width = dialog.x1 < 0 ? dialog.x2 : dialog.x2 - dialog.x1 + 1;
  int textColumn = g.width;
  for (const FarDialogItem& item : dialog.dialogItems) {
    if (item.Type == kDiDoubleBox)
      g.frame = item;
    else if ((item.Flags & kDifCenterGroup) == 0 && (item.Flags & kDifSeparator) == 0)
      textColumn = std::min(textColumn, item.X1);
  }
  g.inset = textColumn - g.frame.X1;
  return g;
}

// Where the host draws each item but the frame and the separator lines: the
// items of one row that carry the centring flag are centred on it as one
// group, a blank between them.
std::vector<Placed> Place(const HostCall& dialog, const DialogGeometry& g) {
  std::vector<Placed> placed;
  std::map<int, std::vector<Placed>> groups;
  for (int i = 0; i < static_cast<int>(dialog.dialogItems.size()); ++i) {
    const FarDialogItem& item = dialog.dialogItems[static_cast<std::size_t>(i)];
    if (item.Type == kDiDoubleBox || (item.Flags & kDifSeparator) != 0)
      continue;
    const Placed p{i, item.X1, item.Y1, ItemWidth(item)};
    if (item.Flags & kDifCenterGroup)
      groups[item.Y1].push_back(p);
    else
      placed.push_back(p);
  }
  for (auto& [row, group] : groups) {
    int total = -1;
    for (const Placed& p : group)
      total += p.width + 1;
    int x = (g.width - total) / 2;
    for (Placed p : group) {
      p.x = x;
      x += p.width + 1;
      placed.push_back(p);
    }
  }
  return placed;
}

// What is wrong with the dialog as drawn: an item past the frame's text
// column or the dialog's edge, two items of a row touching, a hot key
// missing, not typeable, or shared.
std::vector<std::string> DialogProblems(const HostCall& dialog, Layout layout) {
  std::vector<std::string> problems;
  const DialogGeometry g = GeometryOf(dialog);
  const int firstColumn = g.frame.X1 + g.inset;
  const int lastColumn = g.frame.X2 - g.inset;
  std::vector<Placed> placed = Place(dialog, g);
  for (const Placed& p : placed) {
    const bool inFrame = p.y > g.frame.Y1 && p.y < g.frame.Y2;
    const int from = inFrame ? firstColumn : 0;
    const int to = inFrame ? lastColumn : g.width - 1;
    if (p.x < from || p.x + p.width - 1 > to)
      problems.push_back("item " + std::to_string(p.item) + " takes columns " +
                         std::to_string(p.x) + "-" + std::to_string(p.x + p.width - 1) + " of " +
                         std::to_string(from) + "-" + std::to_string(to));
  }
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  for (std::size_t i = 1; i < placed.size(); ++i) {
    const Placed& left = placed[i - 1];
    const Placed& right = placed[i];
    if (left.y == right.y && right.x <= left.x + left.width)
      problems.push_back("items " + std::to_string(left.item) + " and " +
                         std::to_string(right.item) + " touch on row " + std::to_string(left.y));
  }
  std::map<char, int> owner;
  for (int i = 0; i < static_cast<int>(dialog.dialogItems.size()); ++i) {
    const FarDialogItem& item = dialog.dialogItems[static_cast<std::size_t>(i)];
    const std::string_view text(item.Data, BoundedLength(item.Data, sizeof item.Data));
    if (text.find('&') == std::string_view::npos)
      continue;
    const char key = Hotkey(text);
    if (!Typeable(key, layout))
      problems.push_back("item " + std::to_string(i) + " has no hot key the user can type");
    else if (const auto [it, fresh] = owner.emplace(key, i); !fresh)
      problems.push_back("items " + std::to_string(it->second) + " and " + std::to_string(i) +
                         " share a hot key");
  }
  return problems;
}

// What is wrong with a box: its title, a line or its row of buttons wider
// than `textWidth`, or a button's hot key missing, not typeable or shared.
std::vector<std::string> BoxProblems(const HostCall& box, int textWidth, Layout layout) {
  std::vector<std::string> problems;
  const auto& items = box.items;
  const int count = static_cast<int>(items.size());
  const std::string& title = items.empty() ? std::string() : items.front();
  if (!title.empty() && ShownWidth(title) + 2 > textWidth)
    problems.push_back("title \"" + title + "\" is too wide");
  for (int i = 1; i < count - box.buttons; ++i) {
    const std::string& line = items[static_cast<std::size_t>(i)];
    if (line != kSeparator && static_cast<int>(line.size()) > textWidth)
      problems.push_back("line \"" + line + "\" takes " + std::to_string(line.size()) + " of " +
                         std::to_string(textWidth) + " columns");
  }
  int row = -1;
  std::map<char, std::string> owner;
  for (int i = count - box.buttons; i < count; ++i) {
    const std::string& button = items[static_cast<std::size_t>(i)];
    row += ShownWidth(button) + kButtonChrome + 1;
    if (button.find('&') == std::string::npos)
      continue;
    const char key = Hotkey(button);
    if (!Typeable(key, layout))
      problems.push_back("button \"" + button + "\" has no hot key the user can type");
    else if (const auto [it, fresh] = owner.emplace(key, button); !fresh)
      problems.push_back("buttons \"" + it->second + "\" and \"" + button + "\" share a hot key");
  }
  if (row > textWidth)
    problems.push_back("the buttons take " + std::to_string(row) + " columns");
  return problems;
}

// A box stands as far from the screen's edges as the dialog's text column
// stands from the dialog's: the dialog's margin, its frame and a blank.
int BoxTextWidth(const HostCall& dialog) {
  const DialogGeometry g = GeometryOf(dialog);
  return kClassicScreenWidth - 2 * (g.frame.X1 + g.inset);
}

// --- The tests -------------------------------------------------------------

class ShippedLanguageFileTest : public ::testing::TestWithParam<ShippedFile> {};

TEST_P(ShippedLanguageFileTest, TheDialogKeepsEveryTextInItsPlaceWithHotKeysToPress) {
  SpeakingModule module(Messages(GetParam()));
  for (bool connected : {false, true}) {
    const HostCall dialog = module.Dialog(connected);
    ASSERT_EQ(dialog.dialogItems.size(), static_cast<std::size_t>(kDialogItemCount));
    const std::vector<std::string> problems = DialogProblems(dialog, GetParam().layout);
    EXPECT_TRUE(problems.empty()) << (connected ? "connected: " : "not connected: ")
                                  << ::testing::PrintToString(problems);
  }
}

TEST_P(ShippedLanguageFileTest, EveryBoxFitsTheScreenWithItsLongestLines) {
  SpeakingModule module(Messages(GetParam()));
  const int textWidth = BoxTextWidth(module.Dialog(false));
  const std::vector<HostCall> boxes = module.Boxes();
  ASSERT_EQ(boxes.size(), 14u);
  for (const HostCall& box : boxes) {
    const std::vector<std::string> problems = BoxProblems(box, textWidth, GetParam().layout);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLanguageFileTest, ::testing::Values(kEnglish, kRussian),
                         [](const auto& info) {
                           return info.param.layout == Layout::Russian ? "Russian" : "English";
                         });

// The checks above find what they look for: a label pushed past the frame,
// two items on one hot key, a Latin hot key in the Russian dialog, and a box
// line one column too wide.
TEST(ShippedLanguageFileChecks, FindALabelTooLongASharedHotKeyAndALineTooWide) {
  std::vector<std::string> texts = Messages(kEnglish);
  {
    SpeakingModule module(texts);
    ASSERT_TRUE(DialogProblems(module.Dialog(true), Layout::Latin).empty());
    EXPECT_FALSE(DialogProblems(module.Dialog(true), Layout::Russian).empty());
  }
  std::vector<std::string> bad = texts;
  bad[static_cast<std::size_t>(Msg::PlanTableLabel)] = std::string(60, 'x');
  bad[static_cast<std::size_t>(Msg::DropAfterUseCheck)] = "&Build it again";
  SpeakingModule module(bad);
  const HostCall dialog = module.Dialog(true);
  const std::vector<std::string> problems = DialogProblems(dialog, Layout::Latin);
  EXPECT_EQ(problems, (std::vector<std::string>{"item 9 takes columns 24-83 of 5-69",
                                                "items 10 and 11 share a hot key"}));

  const int textWidth = BoxTextWidth(dialog);
  EXPECT_EQ(textWidth, kClassicScreenWidth - 10);
  HostCall box(HostCall::Message);
  box.items = {"Kestrin", "", std::string(static_cast<std::size_t>(textWidth), 'x'), "", "OK"};
  box.buttons = 1;
  EXPECT_TRUE(BoxProblems(box, textWidth, Layout::Latin).empty());
  box.items[2] += 'x';
  EXPECT_EQ(BoxProblems(box, textWidth, Layout::Latin).size(), 1u);
}

TEST(ShippedLanguageFiles, HoldTheSameMessagesWithTheSameConversionsAndHotKeys) {
  const std::vector<std::string> english = Messages(kEnglish);
  const std::vector<std::string> russian = Messages(kRussian);
  ASSERT_EQ(english.size(), static_cast<std::size_t>(kMessageCount));
  ASSERT_EQ(russian.size(), english.size());
  for (std::size_t n = 0; n < english.size(); ++n) {
    EXPECT_EQ(Conversions(russian[n]), Conversions(english[n])) << "message " << n;
    EXPECT_EQ(russian[n].find('&') != std::string::npos, english[n].find('&') != std::string::npos)
        << "message " << n;
    EXPECT_EQ(std::count(russian[n].begin(), russian[n].end(), '&'),
              std::count(english[n].begin(), english[n].end(), '&'))
        << "message " << n;
  }
  for (const auto* texts : {&english, &russian}) {
    const auto text = [texts](Msg msg) { return (*texts)[static_cast<std::size_t>(msg)]; };
    // The user name follows at once: the blank before it is the text's own.
    EXPECT_EQ(text(Msg::LogonErrorHeader).back(), ' ');
    // The table word stands between apostrophes in the index query's SQL.
    const std::string word = text(Msg::TableWord);
    EXPECT_FALSE(word.empty());
    EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
      return IsAsciiLetter(c) || IsCyrillic(c);
    })) << word;
  }
}

TEST(ShippedLanguageFiles, ConversionsAreReadAsPrintfReadsThem) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Conversions("error %d (none)"), List{"%d"});
  EXPECT_EQ(Conversions("%-5lu of %s, 100%%"), (List{"%-5lu", "%s", "%%"}));
  EXPECT_EQ(Conversions("50%!"), List{"%?"});
  // A blank is a flag: a stray percent sign before a word takes an argument.
  EXPECT_EQ(Conversions("100% sure"), List{"% s"});
  EXPECT_NE(Conversions("code %u"), Conversions("code %d"));
  EXPECT_EQ(Widest("error %d, system %u"), "error -2147483648, system 4294967295");
}

TEST(ShippedLanguageFiles, TheRussianFileIsCodePage866UnderItsHeader) {
  const std::string content = Content(kRussian);
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.substr(0, content.find('\n')), kRussianHeader);
  const std::string english = Content(kEnglish);
  EXPECT_EQ(english.substr(0, english.find('\n')), kEnglishHeader);

  // Letters of the code page and plain ASCII: neither UTF-8 (whose Cyrillic
  // lead bytes 0xD0 and 0xD1 are line-drawing characters here) nor a
  // Windows code page (whose letters reach into 0xC0-0xFF) passes.
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(IsCyrillic(c) || (b >= 0x20 && b < 0x7F) || c == '\n' || c == '\r' || c == '\t')
        << "byte 0x" << std::hex << static_cast<int>(b) << " at " << std::dec << i;
  }

  // Every message line closes its quote, so no host reads past it.
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    std::string_view line(content.data() + start,
                          (end == std::string::npos ? content.size() : end) - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!line.empty() && line.front() == '"') {
      EXPECT_TRUE(line.size() >= 2 && line.back() == '"') << line;
    }
    start = end == std::string::npos ? content.size() : end + 1;
  }
}

TEST(ShippedLanguageFiles, TheRussianFileTranslatesAllButTheNameAndOk) {
  const std::vector<std::string> english = Messages(kEnglish);
  const std::vector<std::string> russian = Messages(kRussian);
  ASSERT_EQ(russian.size(), english.size());
  for (int n = 0; n < static_cast<int>(russian.size()); ++n) {
    const std::string& text = russian[static_cast<std::size_t>(n)];
    const Msg msg = static_cast<Msg>(n);
    if (msg == Msg::Ok || msg == Msg::Title) {
      EXPECT_EQ(text, english[static_cast<std::size_t>(n)]) << n;
      continue;
    }
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), IsCyrillic)) << n << ": " << text;
  }
}

}  // namespace
}  // namespace kestrin::test
