// The native module's settings store: the plugin's own key in FAR 3's
// settings (the roaming profile), reached through SettingsControl. A batch is
// one settings handle: created by Open, freed by Close, which is when FAR
// commits what was written. Texts are UTF-16 there and UTF-8 here; numbers
// are stored as 64-bit values.
#pragma once

#include <array>

#include "host/SettingsStore.h"
#include "native/Far3Abi.h"

namespace kestrin {

class NativeSettings final : public SettingsStore {
 public:
  // Uses the module's GUID and the host's record, which must outlive it.
  NativeSettings(const far3::Guid& plugin, const far3::PluginStartupInfo& record)
      : plugin_(plugin), record_(record) {}

  // Creates the handle; without one (an old host, a refusal) the batch reads
  // defaults and drops its writes.
  void Open() override;
  // A stored text longer than `capacity` - 1 bytes in UTF-8 gives the default.
  void ReadText(const char* name, char* dest, std::size_t capacity,
                std::string_view defaultText) override;
  std::int32_t ReadNumber(const char* name, std::int32_t defaultValue) override;
  void WriteText(const char* name, std::string_view text) override;
  void WriteNumber(const char* name, std::int32_t value) override;
  // Frees the handle, committing the batch.
  void Close() override;

 private:
  // Puts `name` (ASCII) into name_; false when it does not fit.
  bool SetName(const char* name);

  const far3::Guid& plugin_;
  const far3::PluginStartupInfo& record_;
  far3::Handle handle_ = nullptr;
  std::array<char16_t, 64> name_{};
  std::array<char16_t, 1024> value_{};
};

}  // namespace kestrin
