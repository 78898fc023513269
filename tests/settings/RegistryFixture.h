// Shared by the tests of the POSIX registry file: a folder of the test's own
// with the registry file's path in it (the file and its folder not yet made),
// the module on the real POSIX platform as the console host runs it, and
// whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/FakeHost.h"
#include "fakes/ScopedEnv.h"
#include "platform/posix/PosixPlatform.h"
#include "plugin/Module.h"
#include "settings/Settings.h"

namespace kestrin::test {

inline const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Far\\Plugins\\Kestrin]";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A module on the real POSIX platform, as the console host runs it.
struct RealModule {
  FakeHost host;
  PosixPlatform platform;
  Module module{platform};
  RealModule() { module.SetStartupInfo(&host.Record()); }
  RunState& State() { return module.State(); }
};

// Each test has a folder of its own, and the registry file in a folder below
// it that does not exist yet; KESTRIN_REGISTRY names the file meanwhile.
class RegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrin-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ + "/conf";
    path_ = folder_ + "/registry.reg";
    env_.emplace("KESTRIN_REGISTRY", path_.c_str());
  }
  void TearDown() override {
    env_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The file with our key holding `lines`.
  void WriteSettingsFile(const std::string& lines) {
    std::filesystem::create_directories(folder_);
    WriteFile(path_, "REGEDIT4\n\n" + kSection + "\n" + lines + "\n");
  }

  // The names in the file's folder, sorted.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_, folder_, path_;
  std::optional<ScopedEnv> env_;
};

}  // namespace kestrin::test
