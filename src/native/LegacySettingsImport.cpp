/*
 * Copies the settings kept in the registry under the current user into the host's settings store
 * at most once. A mark already in the store ends the work at once. Otherwise each listed text and
 * number that is found is written, and the mark is set before the store closes.
 */
#include "native/LegacySettingsImport.h"

#include "plugin/Module.h"
#include "settings/Settings.h"

namespace kestrin {

namespace {

constexpr RegistryRoot kRoot = RegistryRoot::CurrentUser;

bool IsAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    // A byte at or above 0x80 means a non-ASCII character, so the whole text is refused.
    if (static_cast<unsigned char>(*text) >= 0x80)
      return false;
  }
  return true;
}

}  // namespace

void ImportLegacySettings(Module& module) {
  SettingsStore& store = module.Host().Settings();
  store.Open();
  if (store.ReadNumber(kImportedMark, 0) != 0) {
    store.Close();
    return;
  }
  SettingText value{};
  for (const char* name : kTextSettings) {
    if (ReadSettingText(module, kRoot, "", name, value.data(), "", value.size()) != 0 &&
        IsAscii(value.data()))
      store.WriteText(name, View(value));
  }
  for (const char* name : kNumberSettings) {
    std::int32_t number = 0;
    if (ReadSettingNumber(module, kRoot, "", name, &number, 0) != 0)
      store.WriteNumber(name, number);
  }
  store.WriteNumber(kImportedMark, 1);
  store.Close();
}

}  // namespace kestrin
