// The native module against a FAR 3 host laid out from the host's documented
// records: its identity and menu item, the dialog's protocol, the boxes'
// flags, the editor's UTF-16 lines (column blocks past a line's end), the
// viewer and the settings store. Records are read and written at their
// documented offsets, never through the module's declarations.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog/ConnectionDialog.h"
#include "fakes/FakeCurrentOci.h"
#include "fakes/FakeNativeHost.h"
#include "fakes/FakeOci.h"
#include "fakes/FakePlatform.h"
#include "native/NativeModule.h"

namespace kestrin::test {
namespace {

namespace item = dialog_item;

// These two constants are bits 32 and 33. The dialog test checks them per item, then shifts each
// item's flags right by 34 and expects zero, so no item may set any bit above them.
constexpr std::uint64_t kDifDefaultButton = 0x100000000ULL;
constexpr std::uint64_t kDifFocus = 0x200000000ULL;

template <typename T>
T Get(const void* base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
  return value;
}

// The fixture pairs a host fake with a platform and a version-7 call fake. `global` is the
// 96-byte, 8-aligned buffer the module fills as its GlobalInfo record; tests read it back only
// through Get at fixed offsets.
struct NativeModuleTest : ::testing::Test {
  FakeNativeHost host;
  FakePlatform platform;
  FakeOci oci;
  // Tests replace this module to act as a new process (the settings and registry tests) or to run
  // over the current calls instead of the version-7 ones.
  std::unique_ptr<NativeModule> module = std::make_unique<NativeModule>(platform, &oci.Calls());
  alignas(8) unsigned char global[96] = {};

  void SetUp() override {
    // The host's file reads and removals go to the platform's file store, so what the module
    // writes through one side is visible through the other.
    host.readFile = [this](const std::string& path) { return platform.FileContent(path); };
    host.removeFile = [this](const std::string& path) { platform.memory.RemoveFile(path); };
    // FAR zero-fills the record and presets its size.
    std::size_t size = sizeof global;
    // The size field sits at offset 0 and must be preset before GetGlobalInfo. The identity test
    // checks it is still at least 96 afterwards.
    std::memcpy(global, &size, sizeof size);
    module->GetGlobalInfo(reinterpret_cast<far3::GlobalInfo*>(global));
    // The 16 bytes at offset 48 are the module's GUID; the host keeps them, and the identity test
    // requires the menu item's GUID to differ from them.
    std::memcpy(host.pluginGuid, global + 48, 16);
    Start(FakeNativeHost::kStartupSize);
    // This is the default selection each test starts from: one whole line, read from the editor
    // when Open runs.
    host.SelectLines({"select * from dual"});
  }

  // kStartupSize gives the full host record. The last test passes 200 to check that a record too
  // short for its services leaves the module idle.
  void Start(std::size_t recordSize) {
    module->SetStartupInfo(static_cast<const far3::PluginStartupInfo*>(host.Record(recordSize)));
  }

  void Open() {
    // OpenInfo is 40 bytes: the size at offset 0 and the 32-bit value named fromEditor at offset
    // 8. Open must return null every time.
    alignas(8) unsigned char open[40] = {};
    const std::size_t size = sizeof open;
    const std::int32_t fromEditor = 5;
    std::memcpy(open, &size, sizeof size);
    std::memcpy(open + 8, &fromEditor, sizeof fromEditor);
    EXPECT_EQ(module->Open(reinterpret_cast<const far3::OpenInfo*>(open)), nullptr);
  }

  // Types into the host's copy of the dialog and presses the run button.
  static FakeNativeHost::DialogAnswer Confirm(std::string password, std::string alias = "") {
    // Capturing by value copies both strings into the returned callback, which the host runs later
    // on its copy of the items. Returning item::Run tells the host the run button closed the
    // dialog.
    return [=](std::vector<NativeItem>& items) -> std::intptr_t {
      items[item::Password].text = FakeWiden(password);
      items[item::Alias].text = FakeWiden(alias);
      return item::Run;
    };
  }

  // Boxes with zero buttons are left out, so the tests count only the boxes that wait for an
  // answer.
  std::vector<NativeBox> BoxesWithButtons() const {
    std::vector<NativeBox> out;
    for (const NativeBox& box : host.boxes)
      if (box.buttons > 0)
        out.push_back(box);
    return out;
  }
};

TEST_F(NativeModuleTest, TellsFarItsIdentityTheOldestBuildAndOneEditorMenuItem) {
  // After the call the size field must still cover the whole 96-byte record.
  EXPECT_GE(Get<std::size_t>(global, 0), 96u);
  EXPECT_EQ(Get<std::uint32_t>(global, 8), 3u);      // MinFarVersion.Major
  EXPECT_EQ(Get<std::uint32_t>(global, 12), 0u);     // Minor
  EXPECT_EQ(Get<std::uint32_t>(global, 16), 0u);     // Revision
  EXPECT_EQ(Get<std::uint32_t>(global, 20), 2927u);  // Build
  const std::uint8_t zero[16] = {};
  EXPECT_NE(std::memcmp(global + 48, zero, 16), 0);
  // Each of the three string pointers at offsets 64, 72 and 80 must be non-null and non-empty; the
  // one at 64 is the name.
  for (std::size_t offset : {64u, 72u, 80u}) {
    const auto* text = Get<const char16_t*>(global, offset);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text[0], u'\0');
  }
  EXPECT_EQ(FakeNarrow(Get<const char16_t*>(global, 64)), "Kestrin");

  // PluginInfo is a 104-byte record, again with its size preset at offset 0 before the module
  // fills it.
  alignas(8) unsigned char info[104] = {};
  const std::size_t size = sizeof info;
  std::memcpy(info, &size, sizeof size);
  module->GetPluginInfo(reinterpret_cast<far3::PluginInfo*>(info));
  EXPECT_EQ(Get<std::uint64_t>(info, 8), 4u | 2u);  // the editor's menu, not the panels'
  EXPECT_EQ(Get<std::size_t>(info, 32), 0u);        // no disk menu items
  EXPECT_EQ(Get<std::size_t>(info, 56), 1u);        // one plugin menu item
  EXPECT_EQ(Get<std::size_t>(info, 80), 0u);        // no configuration items
  // The GUID array at offset 40 and the string array at 48 belong to the one plugin menu item
  // counted at offset 56.
  const auto* guids = Get<const std::uint8_t*>(info, 40);
  const auto* const* strings = Get<const char16_t* const*>(info, 48);
  ASSERT_NE(guids, nullptr);
  ASSERT_NE(strings, nullptr);
  EXPECT_NE(std::memcmp(guids, zero, 16), 0);
  EXPECT_NE(std::memcmp(guids, host.pluginGuid, 16), 0);
  EXPECT_EQ(FakeNarrow(strings[0]), host.Msg(Msg::Title));
}

// Over the current calls the client's environment is AL32UTF8: the
// statement reaches Oracle byte for byte as UTF-8, whatever NLS_LANG says.
TEST_F(NativeModuleTest, AStatementWithCyrillicAndAccentsReachesOracleAndTheReportAsUtf8) {
  FakeCurrentOci current;
  // A new module has no host record yet, so Start must run again before Open.
  module = std::make_unique<NativeModule>(platform, current.Calls());
  Start(FakeNativeHost::kStartupSize);
  // The end-of-line comment on the second line must not reach any call; the loop below checks
  // every line the fake logged.
  host.SelectLines({"select 'Привет, café' ", "  from dual -- ёжик"});
  host.dialogAnswers.push_back(Confirm("tiger"));
  Open();

  bool utf8Environment = false;
  bool found = false;
  for (const std::string& line : current.lines) {
    // rfind with position 0 is a prefix test: some logged call must start with OCIEnvNlsCreate.
    utf8Environment = utf8Environment || line.rfind("OCIEnvNlsCreate", 0) == 0;
    found = found || line.find("for select 'Привет, café'  from dual") != std::string::npos;
    EXPECT_EQ(line.find("ёжик"), std::string::npos) << line;
  }
  EXPECT_TRUE(utf8Environment);
  EXPECT_TRUE(found) << ::testing::PrintToString(current.lines);

  ASSERT_EQ(host.views.size(), 1u);
  EXPECT_EQ(host.views[0].codePage, 65001u);
  EXPECT_EQ(host.views[0].flags, 0x1u | 0x2u);  // non-modal, deleted on close
  EXPECT_EQ(host.views[0].title, host.views[0].path);
  EXPECT_NE(host.views[0].content.find("select 'Привет, café'"), std::string::npos);
  // By the end, every dialog, settings handle and saved screen the module took from the host must
  // have been given back.
  EXPECT_EQ(host.liveDialogs, 0);
  EXPECT_EQ(host.liveSettings, 0);
  EXPECT_EQ(host.liveScreens, 0);
  for (const NativeBox& box : host.boxes)
    EXPECT_EQ(box.flags & 0x10u, 0u) << "all items in one string";
}

// Over the version-7 calls NLS_LANG decides; unset, it is US7ASCII, which has
// no Cyrillic: the statement is refused, never sent with stand-ins.
TEST_F(NativeModuleTest, AStatementTheVersion7ClientsCharacterSetLacksIsRefused) {
  host.SelectLines({"select 'Привет' from dual"});
  host.dialogAnswers.push_back(Confirm("tiger"));
  Open();
  // No parsed statement may contain the selected text, since it would reach Oracle with characters
  // lost.
  for (const std::string& sql : oci.Parsed())
    EXPECT_EQ(sql.find("select '"), std::string::npos) << sql;
  const std::vector<NativeBox> questions = BoxesWithButtons();
  ASSERT_EQ(questions.size(), 1u);
  ASSERT_GE(questions[0].items.size(), 4u);
  // The fourth item of the one question box begins with the TextNotInCharacterSet message.
  EXPECT_EQ(questions[0].items[3].rfind(host.Msg(Msg::TextNotInCharacterSet), 0), 0u);
  EXPECT_TRUE(host.views.empty());
}

TEST_F(NativeModuleTest, TheDialogMarksFocusAndDefaultAsFlagsAndIsReadBackBeforeItIsFreed) {
  host.dialogAnswers.push_back([](std::vector<NativeItem>& items) -> std::intptr_t {
    items[item::Alias].text = u"базаДанных";
    // The spaces around the user name are typed on purpose; the state must hold it trimmed.
    items[item::User].text = u"  Пётр ";
    items[item::Password].text = u"секрет";
    items[item::AutoDisconnect].selected = 0;
    items[item::DropAfterUse].selected = 1;
    return item::Run;
  });
  Open();

  ASSERT_GE(host.dialogs.size(), 1u);
  const NativeDialog& shown = host.dialogs[0];
  ASSERT_EQ(shown.items.size(), static_cast<std::size_t>(kDialogItemCount));
  EXPECT_EQ(std::vector<std::intptr_t>({shown.x1, shown.y1, shown.x2, shown.y2}),
            std::vector<std::intptr_t>({-1, -1, 75, 19}));
  // Only Alias carries the focus bit and only Run carries the default-button bit.
  for (std::size_t i = 0; i < shown.items.size(); ++i) {
    EXPECT_EQ((shown.items[i].flags & kDifFocus) != 0, i == item::Alias) << "item " << i;
    EXPECT_EQ((shown.items[i].flags & kDifDefaultButton) != 0, i == item::Run) << "item " << i;
    EXPECT_EQ(shown.items[i].flags >> 34, 0u) << "item " << i;
  }
  // These are the items as the module built them, before the answer edited them: the defaults are
  // user "scott", auto-disconnect on and a 511-character limit.
  EXPECT_EQ(FakeNarrow(shown.items[item::Frame].text), host.Msg(Msg::Title));
  EXPECT_EQ(FakeNarrow(shown.items[item::User].text), "scott");
  EXPECT_EQ(shown.items[item::AutoDisconnect].selected, 1);
  EXPECT_EQ(shown.items[item::User].maxLength, 511u);

  RunState& s = module->Core().State();
  EXPECT_EQ(View(s.Alias), "базаДанных");
  EXPECT_EQ(View(s.User), "Пётр");
  // The connect string is assembled from the trimmed values as user/password@alias.
  EXPECT_EQ(View(s.ConnectString), "Пётр/секрет@базаДанных");
  EXPECT_EQ(s.AutoDisconnect, 0);
  EXPECT_EQ(s.DropAfterUse, 1);
  EXPECT_EQ(host.liveDialogs, 0);
}

TEST_F(NativeModuleTest, BoxesUseFar3FlagValues) {
  // With blockType 0 there is no selection, so Open only warns with one box and never shows the
  // dialog.
  host.blockType = 0;
  Open();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].flags, 0x1u);  // a warning, each item its own line
  EXPECT_FALSE(host.boxes[0].idIsNull);
  EXPECT_EQ(host.boxes[0].items,
            (std::vector<std::string>{host.Msg(Msg::Title), "", host.Msg(Msg::NoBlock), "", "\x01",
                                      host.Msg(Msg::Ok)}));
  ASSERT_EQ(host.editorInfoSizes.size(), 1u);
  // The module asked the editor for its info once, with a size field of at least 184.
  EXPECT_GE(host.editorInfoSizes[0], 184);

  host.blockType = 1;
  // The logon call is made to fail, so the second Open ends in the logon error box.
  oci.Fail("olog", 1, 1017);
  host.dialogAnswers.push_back(Confirm("wrong"));
  Open();
  const std::vector<NativeBox> questions = BoxesWithButtons();
  // Both Opens add to host.boxes, so index 0 is the no-block box from the first run and index 1 is
  // the logon error.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1].flags, 0x1u | 0x8u);  // warning, flush left
  EXPECT_EQ(questions[1].items[2].rfind(host.Msg(Msg::LogonErrorHeader), 0), 0u);
}

TEST_F(NativeModuleTest, AColumnBlockPastTheLinesEndsIsClampedToTheirText) {
  // Each line carries its text and the selection's start and end columns. Each selected line is
  // cut to its own text and the lines are joined with single spaces. "select 1", "", "" (column 30
  // lies past "from") and "from dual" give "select 1   from dual", with three spaces.
  host.lines = {{u"select 1", 0, 20},
                {u"", 0, 20},
                {u"from", 30, 40},  // the block starts right of this line's end
                {u"from dual", 0, 20},
                {u"not selected", -1, -1}};
  host.blockType = 2;
  host.dialogAnswers.push_back(Confirm("tiger"));
  Open();
  bool found = false;
  for (const std::string& sql : oci.Parsed())
    found = found || sql.find("for select 1   from dual") != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(oci.Parsed());
}

TEST_F(NativeModuleTest, SettingsLiveInFarsRoamingStoreCommittedWhenTheHandleIsFreed) {
  host.dialogAnswers.push_back(Confirm("tiger", "прод"));
  Open();
  EXPECT_EQ(host.liveSettings, 0);
  // Every settings handle must be opened at location 0.
  for (std::intptr_t location : host.settingsLocations)
    EXPECT_EQ(location, 0);  // the roaming profile
  // The eight settings and the mark of the (empty) registry import.
  EXPECT_EQ(host.texts.size() + host.numbers.size(), 9u);
  EXPECT_EQ(host.numbers[u"ImportedFromRegistry"], 1u);
  EXPECT_EQ(host.texts[u"Alias"], u"прод");
  EXPECT_EQ(host.texts[u"User"], u"scott");
  EXPECT_EQ(host.texts[u"PlanTable"], u"plan_table");
  EXPECT_EQ(host.texts[u"EndLineComments"], u"//,--");
  EXPECT_EQ(host.numbers[u"BuildIfNotExist"], 1u);
  EXPECT_EQ(host.numbers[u"AutoDisconnect"], 1u);
  // The password never reaches any stored text.
  for (const auto& [name, value] : host.texts)
    EXPECT_EQ(value.find(u"tiger"), std::u16string::npos) << FakeNarrow(name);

  // A new process reads them back.
  module = std::make_unique<NativeModule>(platform, &oci.Calls());
  // The buffer still holds its size from SetUp, so GetGlobalInfo is called again without
  // presetting it.
  module->GetGlobalInfo(reinterpret_cast<far3::GlobalInfo*>(global));
  Start(FakeNativeHost::kStartupSize);
  // Returning -1 closes the dialog without running, yet the dialog as shown must already carry the
  // stored alias.
  host.dialogAnswers.push_back([](std::vector<NativeItem>&) -> std::intptr_t { return -1; });
  Open();
  EXPECT_EQ(FakeNarrow(host.dialogs.back().items[item::Alias].text), "прод");
}

// 200 bytes is less than kStartupSize. Afterwards Open shows nothing and never asks the editor for
// its info.
TEST_F(NativeModuleTest, AHostRecordTooShortForItsServicesLeavesTheModuleIdle) {
  Start(200);
  Open();
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_TRUE(host.editorInfoSizes.empty());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

constexpr const char* kLegacyKey = "Software\\Far Manager\\Plugins\\Kestrin";

RegistryValue Text(const std::string& text) {
  // These are the registry's string type (1), whose data includes its terminating NUL, and its
  // 32-bit number type (4), stored as the value's four bytes in host order.
  return {1, text + std::string(1, '\0')};
}
RegistryValue Number(std::uint32_t value) {
  return {4, std::string(reinterpret_cast<const char*>(&value), 4)};
}

TEST_F(NativeModuleTest, TheFirstRunImportsThe1xRegistryValuesOnceAndWritesNoRegistry) {
  platform.registry[kLegacyKey] = {
      {"Alias", Text("ORCL")},        {"User", Text("hr")},
      {"PlanTable", Text("my_plan")}, {"SkipSymbols", Text("\x84;")},  // not ASCII: not taken
      {"DropAfterUse", Number(1)},    {"AutoDisconnect", Number(0)}};
  // The dialog is cancelled, but the import has already happened by the time it is shown.
  host.dialogAnswers.push_back([](std::vector<NativeItem>&) -> std::intptr_t { return -1; });
  Open();

  EXPECT_EQ(host.texts[u"Alias"], u"ORCL");
  EXPECT_EQ(host.texts[u"User"], u"hr");
  EXPECT_EQ(host.texts[u"PlanTable"], u"my_plan");
  EXPECT_EQ(host.texts.count(u"SkipSymbols"), 0u);
  EXPECT_EQ(host.numbers[u"DropAfterUse"], 1u);
  EXPECT_EQ(host.numbers[u"AutoDisconnect"], 0u);
  // A value missing from the registry is not written to the store.
  EXPECT_EQ(host.numbers.count(u"BuildIfNotExist"), 0u);
  EXPECT_EQ(host.numbers[u"ImportedFromRegistry"], 1u);
  EXPECT_EQ(host.liveSettings, 0);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(FakeNarrow(host.dialogs[0].items[dialog_item::Alias].text), "ORCL");
  EXPECT_EQ(host.dialogs[0].items[dialog_item::AutoDisconnect].selected, 0);
  // The registry is only read: no key is created and no value set.
  for (const std::string& entry : platform.registryLog) {
    EXPECT_NE(entry.rfind("create", 0), 0u) << entry;
    EXPECT_NE(entry.rfind("set", 0), 0u) << entry;
  }

  // A later process finds the mark and leaves the store's values alone.
  host.texts[u"Alias"] = u"NEWDB";
  platform.registry[kLegacyKey]["Alias"] = Text("OLDDB");
  platform.registryLog.clear();
  module = std::make_unique<NativeModule>(platform, &oci.Calls());
  Start(FakeNativeHost::kStartupSize);
  host.dialogAnswers.push_back([](std::vector<NativeItem>&) -> std::intptr_t { return -1; });
  Open();
  EXPECT_EQ(host.texts[u"Alias"], u"NEWDB");
  EXPECT_EQ(FakeNarrow(host.dialogs.back().items[dialog_item::Alias].text), "NEWDB");
  EXPECT_TRUE(platform.registryLog.empty());
}

}  // namespace
}  // namespace kestrin::test

namespace kestrin::test {
namespace {

TEST_F(NativeModuleTest, StoredValuesThatDoNotFitTheirSettingGiveTheDefaults) {
  // The mark is preset so no import runs and only the stored values decide.
  host.numbers[u"ImportedFromRegistry"] = 1;
  // 512 copies of ж need 1024 bytes in UTF-8, too many, so User falls back to "scott". 255 copies
  // plus "x" need 511 bytes, exactly the 511 limit, so the value is kept.
  host.texts[u"User"] = std::u16string(512, u'ж');              // 1024 bytes in UTF-8
  host.texts[u"PlanTable"] = std::u16string(255, u'ж') + u"x";  // 511 bytes: fits
  // This value does not fit the setting, so auto-disconnect shows its default of 1.
  host.numbers[u"AutoDisconnect"] = 0x100000000ULL;
  host.numbers[u"DropAfterUse"] = 1;
  host.dialogAnswers.push_back([](std::vector<NativeItem>&) -> std::intptr_t { return -1; });
  Open();
  ASSERT_EQ(host.dialogs.size(), 1u);
  const std::vector<NativeItem>& items = host.dialogs[0].items;
  EXPECT_EQ(FakeNarrow(items[item::User].text), "scott");
  EXPECT_EQ(items[item::PlanTable].text, std::u16string(255, u'ж') + u"x");
  EXPECT_EQ(items[item::AutoDisconnect].selected, 1);
  EXPECT_EQ(items[item::DropAfterUse].selected, 1);
}

}  // namespace
}  // namespace kestrin::test
