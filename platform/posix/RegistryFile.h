// The registry of the POSIX platform: the current user's keys and values, as
// the Platform's registry operations see them, kept in one file of our own
// (RegistryText gives its format, RegistryStorage where it lives and how it
// is replaced).
//
// The file is read afresh whenever a key is opened while no other is open,
// so a change made by someone else in between is seen. Every change is
// written at once, made to the file as it is at that moment (read again under
// the storage's lock), so what another process wrote since the key was
// opened is kept too; keys and values the module never touched are kept as
// they were, comments and layout are not. Names of keys and values are
// matched without regard to ASCII case, as the Windows registry does. A
// damaged file has no values to read; the first change replaces it, keeping
// the damaged file beside the new one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/posix/RegistryStorage.h"
#include "platform/posix/RegistryText.h"

namespace kestrin {

class RegistryFile {
 public:
  // The registry at the path the environment names (RegistryStorage), looked
  // up when the file is first needed.
  RegistryFile();
  // The registry at `path`.
  explicit RegistryFile(std::string path);
  RegistryFile(const RegistryFile&) = delete;
  RegistryFile& operator=(const RegistryFile&) = delete;

  // Opens the existing key `path` (below HKEY_CURRENT_USER) for queries. A
  // key exists when it is in the file or a key below it is. Returns the key,
  // or null when it does not exist, the file is damaged, or too many keys are
  // open.
  void* OpenKey(const char* path);

  // Opens the key `path` for writing, creating it (in the file, at once) when
  // missing. Returns null when the path is not a valid key path (empty parts,
  // control characters), the new key cannot be written, or too many keys are
  // open.
  void* CreateKey(const char* path);

  // Copies value `name`'s data into `data` (`*size` bytes) and its type into
  // `*type`, and sets `*size` to the data's size. Returns false, leaving
  // `data` untouched, when the value is missing or its data is larger than
  // `*size`. With `data` null only the type and the size are reported.
  bool QueryValue(void* key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size);

  // Stores value `name` and writes the file. Returns false, changing nothing,
  // when the key was not opened for writing, the name holds a control
  // character, or the file cannot be written.
  bool SetValue(void* key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size);

  // Releases an open key; its values were written when they were set.
  void CloseKey(void* key);

  // The path of the file in use.
  const std::string& Path() { return storage_.Path(); }

 private:
  struct OpenSlot {
    bool used = false;
    bool writable = false;
    std::string path;  // with the hive; looked up in contents_ on each use
  };

  OpenSlot* Allocate();
  OpenSlot* Find(void* key);
  bool AnyOpen() const;
  // Reads the file into contents_.
  void Load();
  // Changes the file through the storage; contents_ then holds the file as
  // written. Returns false, changing nothing, when it cannot be written.
  bool Update(const std::function<void(RegistryContents&)>& change);

  RegistryStorage storage_;
  RegistryContents contents_;
  bool damaged_ = false;
  std::array<OpenSlot, 8> slots_{};
};

}  // namespace kestrin
