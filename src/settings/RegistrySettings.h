// The settings store of the 1.x module: values under the module's key in the
// current user's registry (RunState::SettingsKeyPath), through the Platform
// seam. Every read and every write opens and closes the key on its own, so a
// batch needs no opening or closing of its own.
#pragma once

#include "host/SettingsStore.h"

namespace kestrin {

class Module;

class RegistrySettings final : public SettingsStore {
 public:
  // Reaches the registry through `module`'s platform and key path.
  explicit RegistrySettings(Module& module) : module_(module) {}

  void Open() override {}
  void ReadText(const char* name, char* dest, std::size_t capacity,
                std::string_view defaultText) override;
  std::int32_t ReadNumber(const char* name, std::int32_t defaultValue) override;
  void WriteText(const char* name, std::string_view text) override;
  void WriteNumber(const char* name, std::int32_t value) override;
  void Close() override {}

 private:
  Module& module_;
};

}  // namespace kestrin
