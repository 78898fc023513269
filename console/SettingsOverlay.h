// Settings for one run of the console host. The module reads and saves its
// settings in a file of this run's own (the overlay), made as a copy of the
// user's settings file; afterwards the host writes through to the user's file
// only what the user chose to keep:
//
// - values given on the command line (--alias, --user, --plan-table,
//   --skip-symbols, --comments and the switches) serve this run only;
// - values the user typed into the dialog, or changed there, and confirmed
//   are saved as the module saved them;
// - with --save, everything a confirmed dialog saved is kept.
//
// The overlay lives in a private folder below the user's temporary folder,
// removed when the run ends (and by SignalCleanup when a signal ends it).
#pragma once

#include <optional>
#include <set>
#include <string>

#include "ConsoleHost.h"
#include "SettingsFile.h"

namespace kestrin::console {

// The registry key the module keeps its settings in, below the current
// user's hive, and the names of its values.
inline constexpr char kSettingsKey[] = "HKEY_CURRENT_USER\\Software\\Far\\Plugins\\Kestrin";

class SettingsOverlay : public HostObserver {
 public:
  // `userFile`: the user's settings file ("" when there is none); `saveAll`:
  // --save.
  SettingsOverlay(std::string userFile, bool saveAll);
  // Removes the overlay.
  ~SettingsOverlay() override;
  SettingsOverlay(const SettingsOverlay&) = delete;
  SettingsOverlay& operator=(const SettingsOverlay&) = delete;

  // Makes the overlay in a new folder below `temporaryRoot` (the user's own
  // temporary folder), holding what the user's file holds (nothing when it
  // is missing or damaged). Returns false with a one-line reason.
  bool Create(const std::string& temporaryRoot, std::string& error);
  // The file the module is to use.
  const std::string& Path() const { return overlay_; }

  void DialogShown(const DialogValues& values) override;
  void DialogClosed(const DialogValues& values, bool confirmed) override;

  enum class Outcome {
    Nothing,  // no dialog was confirmed, or nothing to keep
    Saved,    // what was to be kept is in the user's file
    Failed,   // the module's save or the write-through failed
  };
  // After a command: writes through to the user's file what the last
  // confirmed dialog is to keep, as the module saved it in the overlay.
  Outcome WriteThrough();

 private:
  std::string userFile_;
  bool saveAll_;
  std::string folder_;
  std::string overlay_;
  bool baselineTaken_ = false;
  DialogValues baseline_;         // what a value that is not to be kept looks like
  DialogValues confirmedValues_;  // the last confirmed dialog's
  std::set<std::string> toKeep_;  // value names of the last confirmed dialog
  bool confirmed_ = false;        // the last dialog was confirmed
  SettingsFileStamp beforeSave_;  // the overlay as it was when it closed
};

}  // namespace kestrin::console
