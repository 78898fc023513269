#include "platform/posix/RegistryFile.h"

#include <cstring>

#include "text/AsciiCase.h"

namespace kestrin {

namespace {

constexpr std::string_view kHivePrefix = "HKEY_CURRENT_USER\\";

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

bool RegistryFile::Store() {
  if (!storage_.Replace(contents_, damaged_))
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
  const std::string full = std::string(kHivePrefix) + path;
  int section = -1;
  bool implied = false;
  for (std::size_t i = 0; i < contents_.keys.size(); ++i) {
    const std::string& candidate = contents_.keys[i].path;
    if (SameIgnoringAsciiCase(candidate, full)) {
      section = static_cast<int>(i);
      break;
    }
    implied = implied ||
              (candidate.size() > full.size() && candidate[full.size()] == '\\' &&
               SameIgnoringAsciiCase(std::string_view(candidate).substr(0, full.size()), full));
  }
  if (section < 0 && !implied)
    return nullptr;
  *slot = OpenSlot{true, false, section};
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
  const std::string full = std::string(kHivePrefix) + path;
  for (std::size_t i = 0; i < contents_.keys.size(); ++i) {
    if (SameIgnoringAsciiCase(contents_.keys[i].path, full)) {
      *slot = OpenSlot{true, true, static_cast<int>(i)};
      return slot;
    }
  }
  contents_.keys.push_back(RegistrySection{full, {}});
  if (!Store()) {
    contents_.keys.pop_back();
    return nullptr;
  }
  *slot = OpenSlot{true, true, static_cast<int>(contents_.keys.size() - 1)};
  return slot;
}

bool RegistryFile::QueryValue(void* key, const char* name, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
  const OpenSlot* slot = Find(key);
  if (slot == nullptr || slot->section < 0 || name == nullptr || size == nullptr)
    return false;
  for (const RegistryEntry& value :
       contents_.keys[static_cast<std::size_t>(slot->section)].values) {
    if (!SameIgnoringAsciiCase(value.name, name))
      continue;
    if (data != nullptr && value.data.size() > *size)
      return false;
    if (data != nullptr && !value.data.empty())
      std::memcpy(data, value.data.data(), value.data.size());
    if (type != nullptr)
      *type = value.type;
    *size = static_cast<std::uint32_t>(value.data.size());
    return true;
  }
  return false;
}

bool RegistryFile::SetValue(void* key, const char* name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
  const OpenSlot* slot = Find(key);
  if (slot == nullptr || !slot->writable || name == nullptr || !IsWritableRegistryName(name) ||
      (data == nullptr && size > 0)) {
    return false;
  }
  auto& values = contents_.keys[static_cast<std::size_t>(slot->section)].values;
  std::string bytes = data ? std::string(static_cast<const char*>(data), size) : std::string();
  for (RegistryEntry& value : values) {
    if (!SameIgnoringAsciiCase(value.name, name))
      continue;
    RegistryEntry before = value;
    value.type = type;
    value.data = std::move(bytes);
    if (Store())
      return true;
    value = std::move(before);
    return false;
  }
  values.push_back(RegistryEntry{name, type, std::move(bytes)});
  if (Store())
    return true;
  values.pop_back();
  return false;
}

void RegistryFile::CloseKey(void* key) {
  if (OpenSlot* slot = Find(key))
    *slot = OpenSlot{};
}

}  // namespace kestrin
