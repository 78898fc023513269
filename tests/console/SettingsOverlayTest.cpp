// One run's settings: the module works on a copy of the user's file, and
// only what the user chose to keep reaches the user's file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SettingsOverlay.h"
#include "platform/posix/RegistryStorage.h"

namespace kestrin::console {
namespace {

class SettingsOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "kestrin-overlay-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    userFile_ = folder_ + "/user.reg";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What the module does on a confirmed dialog: all eight values saved.
  static void ModuleSaves(const std::string& overlay, const DialogValues& v) {
    RegistryContents now;
    ASSERT_TRUE(RegistryStorage(overlay).Update(
        [&](RegistryContents& contents) {
          RegistrySection key{kSettingsKey, {}};
          const auto text = [&](const char* name, const std::optional<std::string>& value) {
            key.values.push_back({name, 1, value.value_or("") + std::string(1, '\0')});
          };
          const auto number = [&](const char* name, const std::optional<bool>& value) {
            key.values.push_back(
                {name, 4,
                 std::string(value.value_or(false) ? "\x01" : "\x00", 1) + std::string(3, '\0')});
          };
          text("Alias", v.alias);
          text("User", v.user);
          text("PlanTable", v.planTable);
          number("BuildIfNotExist", v.build);
          number("DropAfterUse", v.drop);
          text("SkipSymbols", v.skipSymbols);
          number("AutoDisconnect", v.autoDisconnect);
          text("EndLineComments", v.comments);
          contents.keys = {key};
        },
        now));
  }

  static DialogValues Shown() {
    DialogValues v;
    v.alias = "";
    v.user = "scott";  // from the command line
    v.password = "";
    v.planTable = "plan_table";
    v.skipSymbols = "\"\\;";
    v.comments = "#,--";  // from the command line
    v.autoDisconnect = true;
    v.build = true;
    v.drop = false;
    return v;
  }

  std::string folder_;
  std::string userFile_;
};

TEST_F(SettingsOverlayTest, KeepsWhatWasTypedAndNotWhatTheCommandLineGave) {
  SettingsOverlay overlay(userFile_, false);
  std::string error;
  ASSERT_TRUE(overlay.Create(folder_, error)) << error;
  overlay.DialogShown(Shown());
  DialogValues closed = Shown();
  closed.password = "tiger";
  closed.planTable = "mine";
  closed.drop = true;
  overlay.DialogClosed(closed, true);
  ModuleSaves(overlay.Path(), closed);
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Saved);

  const std::string saved = Text(userFile_);
  EXPECT_NE(saved.find("\"PlanTable\"=\"mine\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"DropAfterUse\"=dword:00000001"), std::string::npos) << saved;
  for (const char* name :
       {"User", "EndLineComments", "Alias", "SkipSymbols", "AutoDisconnect", "BuildIfNotExist"})
    EXPECT_EQ(saved.find(std::string("\"") + name + "\""), std::string::npos) << name;
  EXPECT_EQ(saved.find("tiger"), std::string::npos);
  // Written once: a command that followed without a dialog keeps nothing.
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Nothing);

  // The next command's dialog: the plan table typed back to what the run
  // started with is kept too, as typed.
  DialogValues again = closed;
  again.planTable = "plan_table";
  overlay.DialogClosed(again, true);
  ModuleSaves(overlay.Path(), again);
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Saved);
  EXPECT_NE(Text(userFile_).find("\"PlanTable\"=\"plan_table\""), std::string::npos);
  EXPECT_EQ(Text(userFile_).find("\"User\""), std::string::npos);
}

TEST_F(SettingsOverlayTest, SaveKeepsEverythingTheDialogSaved) {
  SettingsOverlay overlay(userFile_, true);
  std::string error;
  ASSERT_TRUE(overlay.Create(folder_, error)) << error;
  overlay.DialogShown(Shown());
  overlay.DialogClosed(Shown(), true);
  ModuleSaves(overlay.Path(), Shown());
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Saved);
  const std::string saved = Text(userFile_);
  EXPECT_NE(saved.find("\"User\"=\"scott\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"EndLineComments\"=\"#,--\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"AutoDisconnect\"=dword:00000001"), std::string::npos) << saved;
}

TEST_F(SettingsOverlayTest, TheModuleReadsTheUsersValuesAndTheirOthersStay) {
  std::ofstream(userFile_) << "REGEDIT4\n\n[" << kSettingsKey
                           << "]\n\"User\"=\"adams\"\n\"Alias\"=\"prod\"\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Other]\n\"Kept\"=\"yes\"\n";
  SettingsOverlay overlay(userFile_, false);
  std::string error;
  ASSERT_TRUE(overlay.Create(folder_, error)) << error;
  EXPECT_NE(Text(overlay.Path()).find("\"User\"=\"adams\""), std::string::npos);

  DialogValues shown = Shown();
  shown.user = "adams";
  shown.alias = "prod";
  overlay.DialogShown(shown);
  DialogValues closed = shown;
  closed.alias = "test";
  overlay.DialogClosed(closed, true);
  ModuleSaves(overlay.Path(), closed);
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Saved);
  const std::string saved = Text(userFile_);
  EXPECT_NE(saved.find("\"Alias\"=\"test\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"User\"=\"adams\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"Kept\"=\"yes\""), std::string::npos) << saved;
}

TEST_F(SettingsOverlayTest, SaysWhenNothingIsToBeKeptOrTheSaveFailed) {
  SettingsOverlay overlay(userFile_, false);
  std::string error;
  ASSERT_TRUE(overlay.Create(folder_, error)) << error;
  overlay.DialogShown(Shown());

  // Cancelled, and confirmed as shown: nothing to keep, no file made.
  overlay.DialogClosed(Shown(), false);
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Nothing);
  overlay.DialogClosed(Shown(), true);
  ModuleSaves(overlay.Path(), Shown());
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Nothing);
  EXPECT_FALSE(std::filesystem::exists(userFile_));

  // A value typed, but the module's save did not happen.
  DialogValues closed = Shown();
  closed.alias = "typed";
  overlay.DialogClosed(closed, true);
  EXPECT_EQ(overlay.WriteThrough(), SettingsOverlay::Outcome::Failed);

  // A value typed, saved by the module, but the user's file cannot be
  // written: its folder is a file.
  std::ofstream(folder_ + "/plain") << "x";
  SettingsOverlay nowhere(folder_ + "/plain/user.reg", false);
  ASSERT_TRUE(nowhere.Create(folder_, error)) << error;
  nowhere.DialogShown(Shown());
  nowhere.DialogClosed(closed, true);
  ModuleSaves(nowhere.Path(), closed);
  EXPECT_EQ(nowhere.WriteThrough(), SettingsOverlay::Outcome::Failed);
}

TEST_F(SettingsOverlayTest, TheOverlayGoesWithTheRun) {
  std::string path;
  {
    SettingsOverlay overlay(userFile_, true);
    std::string error;
    ASSERT_TRUE(overlay.Create(folder_, error)) << error;
    ModuleSaves(overlay.Path(), Shown());
    path = overlay.Path();
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
}

}  // namespace
}  // namespace kestrin::console
