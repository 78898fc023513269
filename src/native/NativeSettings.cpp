/*
 * Implements the settings batch over FAR 3's SettingsControl service. Open creates a handle for
 * the plugin's GUID in the roaming profile, each read and write puts its name into name_ and goes
 * through that handle, and Close frees it. With no handle, or a name that does not fit, reads give
 * their defaults and writes are dropped.
 */
#include "native/NativeSettings.h"

#include "text/FixedText.h"
#include "text/Utf16.h"

namespace kestrin {

namespace {

// The longest stored text read, in UTF-16 units: settings are never longer.
constexpr std::size_t kLongestStoredText = 65536;

// The all-ones value, as Windows' INVALID_HANDLE_VALUE; a create request has no settings handle of
// its own to pass.
far3::Handle InvalidHandle() {
  return reinterpret_cast<far3::Handle>(~std::uintptr_t{0});
}

}  // namespace

void NativeSettings::Open() {
  // A second Open first frees the earlier batch's handle, committing it, before replacing it.
  Close();
  // Without this service in the host's record, handle_ stays null from Close, so the batch reads
  // defaults and drops writes.
  if (record_.SettingsControl == nullptr)
    return;
  far3::FarSettingsCreate create{};
  create.StructSize = sizeof create;
  create.PluginGuid = plugin_;
  create.SettingsHandle = nullptr;
  // A nonzero result means FAR wrote a handle into create.SettingsHandle; on zero, handle_ stays
  // null.
  if (record_.SettingsControl(InvalidHandle(), far3::kSctlCreate, far3::kPslRoaming, &create) != 0)
    handle_ = create.SettingsHandle;
}

bool NativeSettings::SetName(const char* name) {
  std::size_t length = 0;
  while (name[length] != '\0') {
    // One unit is kept for the terminator, so name_ (64 units) takes at most 63 characters; a
    // 64-character name returns false.
    if (length + 1 >= name_.size())
      return false;
    // Going through unsigned char turns a byte from 0x80 into the unit of the same value, not a
    // sign-extended one.
    name_[length] = static_cast<unsigned char>(name[length]);
    ++length;
  }
  name_[length] = u'\0';
  return true;
}

void NativeSettings::ReadText(const char* name, char* dest, std::size_t capacity,
                              std::string_view defaultText) {
  // A zero-size buffer cannot take even the NUL, so it is left untouched.
  if (capacity == 0)
    return;
  if (handle_ != nullptr && SetName(name)) {
    far3::FarSettingsItem item{};
    item.StructSize = sizeof item;
    item.Root = 0;
    item.Name = name_.data();
    item.Type = far3::kFstString;
    item.String = nullptr;
    if (record_.SettingsControl(handle_, far3::kSctlGet, 0, &item) != 0 && item.String != nullptr) {
      std::size_t length = 0;
      // The count stops at kLongestStoredText, so a text of that many units or more falls through
      // to the default.
      while (length < kLongestStoredText && item.String[length] != u'\0')
        ++length;
      // A text that would be cut in UTF-8 is never returned in part; the default is copied
      // instead.
      if (length < kLongestStoredText && !Utf16ToUtf8(item.String, length, dest, capacity).Cut)
        return;
    }
  }
  // Reached with no handle, a name that does not fit, a failed get, or a text that is too long or
  // cut.
  CopyText(dest, capacity, defaultText);
}

std::int32_t NativeSettings::ReadNumber(const char* name, std::int32_t defaultValue) {
  if (handle_ == nullptr || !SetName(name))
    return defaultValue;
  far3::FarSettingsItem item{};
  item.StructSize = sizeof item;
  item.Root = 0;
  item.Name = name_.data();
  item.Type = far3::kFstQword;
  item.Number = 0;
  // Stored values run from 0 to UINT32_MAX; they go back through uint32 so that WriteNumber's -1,
  // stored as 4294967295, reads as -1 again.
  if (record_.SettingsControl(handle_, far3::kSctlGet, 0, &item) == 0 || item.Number > UINT32_MAX)
    return defaultValue;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(item.Number));
}

void NativeSettings::WriteText(const char* name, std::string_view text) {
  if (handle_ == nullptr || !SetName(name))
    return;
  // A text cut short would be stored as another value: kept as it was.
  if (Utf8ToUtf16(text.data(), text.size(), value_.data(), value_.size()).Cut)
    return;
  far3::FarSettingsItem item{};
  item.StructSize = sizeof item;
  item.Root = 0;
  item.Name = name_.data();
  item.Type = far3::kFstString;
  item.String = value_.data();
  record_.SettingsControl(handle_, far3::kSctlSet, 0, &item);
}

void NativeSettings::WriteNumber(const char* name, std::int32_t value) {
  if (handle_ == nullptr || !SetName(name))
    return;
  far3::FarSettingsItem item{};
  item.StructSize = sizeof item;
  item.Root = 0;
  item.Name = name_.data();
  item.Type = far3::kFstQword;
  // Through uint32 so that a negative value is stored below UINT32_MAX and passes ReadNumber's
  // check, rather than becoming a large 64-bit value.
  item.Number = static_cast<std::uint32_t>(value);
  record_.SettingsControl(handle_, far3::kSctlSet, 0, &item);
}

void NativeSettings::Close() {
  if (handle_ == nullptr)
    return;
  record_.SettingsControl(handle_, far3::kSctlFree, 0, nullptr);
  // Cleared so that a later Close does nothing and Open starts afresh.
  handle_ = nullptr;
}

}  // namespace kestrin
