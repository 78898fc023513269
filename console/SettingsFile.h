// Where the module keeps its settings when the console host runs it, and
// whether a save reached that file. The host chooses the file before it loads
// the module and hands the choice on in KESTRIN_REGISTRY, so that the file it
// looks at is the file the module writes. The module says nothing when a save
// fails; the host sees it: a confirmed dialog makes the module rewrite the
// whole file, so a file that looks the same afterwards was not saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin::console {

// What the choice depends on; empty for a variable that is not set.
struct SettingsEnvironment {
  std::optional<std::string> registry;    // KESTRIN_REGISTRY
  std::optional<std::string> configHome;  // XDG_CONFIG_HOME
  std::optional<std::string> home;        // HOME, else the user's entry in the password database
};

// The three as this process has them.
SettingsEnvironment ProcessSettingsEnvironment();

// Chooses the settings file: KESTRIN_REGISTRY; else
// $XDG_CONFIG_HOME/kestrin/registry.reg when that folder's name is absolute;
// else <home>/.config/kestrin/registry.reg; "" when there is no home either
// (nothing can be saved then). The folders of a default path are the
// module's to make. Returns false with a one-line reason when KESTRIN_REGISTRY
// names a folder, or a file in a folder that does not exist or cannot be
// looked at: no folder is made for a name given by hand.
bool ChooseSettingsFile(const SettingsEnvironment& environment, std::string& path,
                        std::string& error);

// What the file at `path` looks like: enough to tell that it was written.
struct SettingsFileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;
  long changedNanoseconds = 0;
  bool operator==(const SettingsFileStamp&) const = default;
};
SettingsFileStamp StampSettingsFile(const std::string& path);

// The one line that says the settings could not be saved in `path`, with
// what can be seen of the reason.
std::string UnsavedSettingsWarning(const std::string& path);

}  // namespace kestrin::console
