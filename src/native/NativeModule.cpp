/*
 * Connects the host's plugin entry points to the module. The host is told the plugin's identity
 * and its one editor menu item, and hands over its record of functions through SetStartupInfo.
 * Open does nothing until a record large enough was copied. While the module has not yet loaded
 * its settings, Open first moves the registry settings into the host's store, then runs the
 * module; Exit shuts it down.
 */
#include "native/NativeModule.h"

#include <cstring>

#include "kestrin/Version.h"
#include "native/LegacySettingsImport.h"

namespace kestrin {

namespace {

constexpr const char16_t* kTitle = u"" KESTRIN_NAME;
constexpr const char16_t* kDescription = u"Oracle execution plans of statements in the editor";
constexpr const char16_t* kAuthor = u"The Kestrin developers";

// The 1.x module's settings key, where FAR 3 keeps a 1.x plugin's values.
constexpr std::string_view kLegacySettingsKey = "Software\\Far Manager\\Plugins\\Kestrin";

}  // namespace

const far3::Guid NativeModule::kPluginGuid = {
    0x2f33e5cf, 0x53b9, 0x4072, {0xbb, 0xac, 0x3b, 0xd7, 0xf5, 0xc8, 0x6c, 0xed}};
const far3::Guid NativeModule::kMenuGuid = {
    0xdd599cac, 0x7c85, 0x4bf2, {0xb0, 0x2b, 0x32, 0xd7, 0x46, 0x0d, 0x36, 0xf8}};

// Every text the native host hands over is UTF-16, turned into UTF-8 by the
// adapter: the Oracle client is told so once, before any logon.
NativeModule::NativeModule(Platform& platform, const OciCalls* calls)
    : module_(platform, host_, calls) {
  module_.Oracle().SetTextMode(TextMode::Utf8);
}

NativeModule::NativeModule(Platform& platform, const CurrentCalls& calls)
    : module_(platform, host_, calls) {
  module_.Oracle().SetTextMode(TextMode::Utf8);
}

void NativeModule::GetGlobalInfo(far3::GlobalInfo* info) {
  info->StructSize = sizeof(far3::GlobalInfo);
  info->MinFarVersion = kMinFarVersion;
  info->Version = {KESTRIN_VERSION_MAJOR, KESTRIN_VERSION_MINOR, KESTRIN_VERSION_PATCH, 0, 0};
  info->PluginGuid = kPluginGuid;
  info->Title = kTitle;
  info->Description = kDescription;
  info->Author = kAuthor;
}

void NativeModule::SetStartupInfo(const far3::PluginStartupInfo* info) {
  std::memset(&record_, 0, sizeof record_);
  usable_ = false;
  if (info == nullptr)
    return;
  // Copies no more than both sides know: a host record of 80 bytes against a 120-byte one copies
  // 80, and StructSize then states what was copied.
  const std::size_t size = info->StructSize < sizeof record_ ? info->StructSize : sizeof record_;
  std::memcpy(&record_, info, size);
  record_.StructSize = size;
  // A record shorter than kStartupInfoNeeded is dropped whole, so every later call that checks
  // usable_ is refused.
  usable_ = size >= far3::kStartupInfoNeeded;
  if (!usable_)
    std::memset(&record_, 0, sizeof record_);
  // The key path is set whenever a record was passed, usable or not.
  SetText(module_.State().SettingsKeyPath, kLegacySettingsKey);
}

void NativeModule::GetPluginInfo(far3::PluginInfo* info) {
  const char16_t* text =
      usable_ ? record_.GetMsg(&kPluginGuid, static_cast<int>(Msg::Title)) : nullptr;
  // menuText_ is a member because the host reads the menu string through its pointer after this
  // returns; an unusable record, or a null or empty message, falls back to the title.
  menuText_ = text != nullptr && text[0] != u'\0' ? text : kTitle;
  info->StructSize = sizeof(far3::PluginInfo);
  info->Flags = far3::kPfEditor | far3::kPfDisablePanels;
  info->PluginMenu.Guids = &kMenuGuid;
  info->PluginMenu.Strings = &menuText_;
  info->PluginMenu.Count = 1;
}

far3::Handle NativeModule::Open(const far3::OpenInfo* /*info*/) {
  if (!usable_)
    return nullptr;
  // Once per process, before the settings are first read.
  if (module_.State().SettingsLoaded == 0)
    ImportLegacySettings(module_);
  module_.OpenPlugin(0, 0);
  // No panel is ever opened: the work happens inside OpenPlugin, and null is returned in every
  // case.
  return nullptr;
}

void NativeModule::Exit(const far3::ExitInfo* /*info*/) {
  module_.Shutdown();
}

}  // namespace kestrin
