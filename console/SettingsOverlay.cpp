#include "SettingsOverlay.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SignalCleanup.h"
#include "platform/posix/RegistryStorage.h"
#include "settings/Settings.h"
#include "text/AsciiCase.h"

namespace kestrin::console {

namespace {

// The dialog's values and the settings they are saved as.
struct Setting {
  const char* name;
  std::optional<std::string> DialogValues::*text;
  std::optional<bool> DialogValues::*check;
};
constexpr Setting kSettings[] = {
    {kAliasSetting, &DialogValues::alias, nullptr},
    {kUserSetting, &DialogValues::user, nullptr},
    {kPlanTableSetting, &DialogValues::planTable, nullptr},
    {kSkipSymbolsSetting, &DialogValues::skipSymbols, nullptr},
    {kEndLineCommentsSetting, &DialogValues::comments, nullptr},
    {kAutoDisconnectSetting, nullptr, &DialogValues::autoDisconnect},
    {kBuildIfNotExistSetting, nullptr, &DialogValues::build},
    {kDropAfterUseSetting, nullptr, &DialogValues::drop},
};

}  // namespace

SettingsOverlay::SettingsOverlay(std::string userFile, bool saveAll)
    : userFile_(std::move(userFile)), saveAll_(saveAll) {}

SettingsOverlay::~SettingsOverlay() {
  if (folder_.empty())
    return;
  // Whatever the registry code left beside the overlay goes with it.
  if (DIR* dir = ::opendir(folder_.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..")
        names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
      ::unlink((folder_ + "/" + name).c_str());
  }
  ::rmdir(folder_.c_str());
  ForgetFileToDelete(overlay_);
  ForgetFileToDelete(overlay_ + ".lock");
  ForgetFileToDelete(folder_);
}

bool SettingsOverlay::Create(const std::string& temporaryRoot, std::string& error) {
  std::string pattern = temporaryRoot;
  if (!pattern.empty() && pattern.back() != '/')
    pattern += '/';
  pattern += "settings-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for this run's settings in " + temporaryRoot + ": " +
            std::strerror(errno);
    return false;
  }
  folder_ = pattern;
  overlay_ = folder_ + "/registry.reg";
  // Removed in this order by a signal: the files, then the folder.
  WatchFileToDelete(overlay_);
  WatchFileToDelete(overlay_ + ".lock");
  WatchFileToDelete(folder_);

  RegistryContents contents;
  if (!userFile_.empty() && RegistryStorage(userFile_).Read(contents) && !contents.keys.empty()) {
    RegistryContents written;
    if (!RegistryStorage(overlay_).Update([&](RegistryContents& now) { now = contents; },
                                          written)) {
      error = "cannot write this run's settings in " + folder_;
      return false;
    }
  }
  return true;
}

void SettingsOverlay::DialogShown(const DialogValues& values) {
  if (baselineTaken_)
    return;
  // The first dialog shows what the settings hold, with the command line's
  // values typed in: those are not to be kept, and neither is a value left
  // as it was loaded.
  baseline_ = values;
  baseline_.password.reset();  // never a setting: not kept here either
  baselineTaken_ = true;
}

void SettingsOverlay::DialogClosed(const DialogValues& values, bool confirmed) {
  // Only the last dialog of a command counts: one confirmed with input the
  // module refuses comes back, and may then be cancelled.
  confirmed_ = confirmed;
  toKeep_.clear();
  if (!confirmed)
    return;
  beforeSave_ = StampSettingsFile(overlay_);
  confirmedValues_ = values;
  confirmedValues_.password.reset();
  for (const Setting& setting : kSettings) {
    const bool changed = setting.text ? values.*setting.text != baseline_.*setting.text
                                      : values.*setting.check != baseline_.*setting.check;
    if (saveAll_ || changed)
      toKeep_.insert(setting.name);
  }
}

SettingsOverlay::Outcome SettingsOverlay::WriteThrough() {
  if (!confirmed_)
    return Outcome::Nothing;
  confirmed_ = false;
  if (toKeep_.empty())
    return Outcome::Nothing;

  // What the module saved, as it saved it.
  RegistryContents saved;
  RegistrySection* key = nullptr;
  if (StampSettingsFile(overlay_) == beforeSave_ || !RegistryStorage(overlay_).Read(saved) ||
      (key = FindRegistryKey(saved, kSettingsKey)) == nullptr)
    return Outcome::Failed;
  std::vector<RegistryEntry> kept;
  for (const std::string& name : toKeep_)
    if (const RegistryEntry* value = FindRegistryValue(*key, name))
      kept.push_back(*value);
  if (kept.empty())
    return Outcome::Failed;

  RegistryContents now;
  if (userFile_.empty() || !RegistryStorage(userFile_).Update(
                               [&](RegistryContents& contents) {
                                 for (const RegistryEntry& value : kept)
                                   SetRegistryValue(
                                       RegistryKeyMadeIfMissing(contents, kSettingsKey), value);
                               },
                               now))
    return Outcome::Failed;
  // What is kept now is the user's: typed in again later, it is kept again.
  baseline_ = confirmedValues_;
  return Outcome::Saved;
}

}  // namespace kestrin::console
