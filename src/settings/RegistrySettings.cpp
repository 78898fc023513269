#include "settings/RegistrySettings.h"

#include "settings/Settings.h"

namespace kestrin {

namespace {
constexpr RegistryRoot kRoot = RegistryRoot::CurrentUser;
}  // namespace

void RegistrySettings::ReadText(const char* name, char* dest, std::size_t capacity,
                                std::string_view defaultText) {
  ReadSettingText(module_, kRoot, "", name, dest, defaultText, capacity);
}

std::int32_t RegistrySettings::ReadNumber(const char* name, std::int32_t defaultValue) {
  return GetSettingNumber(module_, kRoot, "", name, defaultValue);
}

void RegistrySettings::WriteText(const char* name, std::string_view text) {
  WriteSettingText(module_, kRoot, "", name, text);
}

void RegistrySettings::WriteNumber(const char* name, std::int32_t value) {
  WriteSettingNumber(module_, kRoot, "", name, value);
}

}  // namespace kestrin
