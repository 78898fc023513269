#include "platform/posix/RegistryFile.h"

#include <cstring>

#include "text/AsciiCase.h"

namespace kestrin {

namespace {

constexpr std::string_view kHivePrefix = "HKEY_CURRENT_USER\\";

// True when a key below `path` is in `contents`, which makes `path` a key too.
bool HasKeyBelow(const RegistryContents& contents, std::string_view path) {
  for (const RegistrySection& section : contents.keys) {
    const std::string_view candidate = section.path;
    if (candidate.size() > path.size() && candidate[path.size()] == '\\' &&
        SameIgnoringAsciiCase(candidate.substr(0, path.size()), path)) {
      return true;
    }
  }
  return false;
}

}  // namespace

RegistryFile::RegistryFile() = default;

RegistryFile::RegistryFile(std::string path) : storage_(std::move(path)) {}

RegistryFile::OpenSlot* RegistryFile::Allocate() {
  for (OpenSlot& slot : slots_) {
    if (!slot.used)
      return &slot;
  }
  return nullptr;
}

RegistryFile::OpenSlot* RegistryFile::Find(void* key) {
  for (OpenSlot& slot : slots_) {
    if (&slot == key)
      return slot.used ? &slot : nullptr;
  }
  return nullptr;
}

bool RegistryFile::AnyOpen() const {
  for (const OpenSlot& slot : slots_) {
    if (slot.used)
      return true;
  }
  return false;
}

void RegistryFile::Load() {
  damaged_ = !storage_.Read(contents_);
}

bool RegistryFile::Update(const std::function<void(RegistryContents&)>& change) {
  if (!storage_.Update(change, contents_))
    return false;
  damaged_ = false;
  return true;
}

void* RegistryFile::OpenKey(const char* path) {
  if (path == nullptr || !IsValidRegistryKeyPath(path))
    return nullptr;
  OpenSlot* slot = Allocate();
  if (slot == nullptr)
    return nullptr;
  if (!AnyOpen())
    Load();
  if (damaged_)
    return nullptr;
  std::string full = std::string(kHivePrefix) + path;
  if (FindRegistryKey(contents_, full) == nullptr && !HasKeyBelow(contents_, full))
    return nullptr;
  *slot = OpenSlot{true, false, std::move(full)};
  return slot;
}

void* RegistryFile::CreateKey(const char* path) {
  if (path == nullptr || !IsValidRegistryKeyPath(path))
    return nullptr;
  OpenSlot* slot = Allocate();
  if (slot == nullptr)
    return nullptr;
  if (!AnyOpen())
    Load();
  std::string full = std::string(kHivePrefix) + path;
  if (damaged_ || FindRegistryKey(contents_, full) == nullptr) {
    // Made in the file as it is now, which someone else may have changed.
    if (!Update([&full](RegistryContents& now) { RegistryKeyMadeIfMissing(now, full); }))
      return nullptr;
  }
  *slot = OpenSlot{true, true, std::move(full)};
  return slot;
}

bool RegistryFile::QueryValue(void* key, const char* name, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
  const OpenSlot* slot = Find(key);
  if (slot == nullptr || name == nullptr || size == nullptr)
    return false;
  const RegistrySection* section = FindRegistryKey(contents_, slot->path);
  if (section == nullptr)
    return false;
  const RegistryEntry* value = FindRegistryValue(*section, name);
  if (value == nullptr || (data != nullptr && value->data.size() > *size))
    return false;
  if (data != nullptr && !value->data.empty())
    std::memcpy(data, value->data.data(), value->data.size());
  if (type != nullptr)
    *type = value->type;
  *size = static_cast<std::uint32_t>(value->data.size());
  return true;
}

bool RegistryFile::SetValue(void* key, const char* name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
  const OpenSlot* slot = Find(key);
  if (slot == nullptr || !slot->writable || name == nullptr || !IsWritableRegistryName(name) ||
      (data == nullptr && size > 0)) {
    return false;
  }
  const std::string bytes =
      data ? std::string(static_cast<const char*>(data), size) : std::string();
  // The value is set in the file as it is at this moment, not in the copy read
  // when the key was opened, so that what others wrote since is kept. A key
  // removed meanwhile is made again.
  return Update([&](RegistryContents& now) {
    SetRegistryValue(RegistryKeyMadeIfMissing(now, slot->path), RegistryEntry{name, type, bytes});
  });
}

void RegistryFile::CloseKey(void* key) {
  if (OpenSlot* slot = Find(key))
    *slot = OpenSlot{};
}

}  // namespace kestrin
