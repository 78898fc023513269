// A Platform that forwards every operation to another one. A test platform
// derives from it and overrides only what it changes: a fault injector, a
// recorder, a platform that moves the temporary directory somewhere else.
#pragma once

#include "platform/Platform.h"

namespace kestrin {

// All nineteen operations of Platform are overridden here, so a derived test platform compiles
// while overriding any subset of them. The wrapper keeps no state besides the target reference.
class PlatformWrapper : public Platform {
 public:
  // Forwards to `target`, which must outlive the wrapper.
  explicit PlatformWrapper(Platform& target) : target_(target) {}

  // Lets a derived platform reach the real operation after changing arguments or recording the
  // call. The result is a non-const reference even from a const wrapper, because the reference
  // member itself is not const.
  Platform& Target() const { return target_; }

  RegistryKey OpenKey(const char* path) override { return target_.OpenKey(path); }
  RegistryKey CreateKey(const char* path) override { return target_.CreateKey(path); }
  bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    return target_.QueryValue(key, name, type, data, size);
  }
  bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    return target_.SetValue(key, name, type, data, size);
  }
  void CloseKey(RegistryKey key) override { target_.CloseKey(key); }

  LocalTime GetLocalTime() override { return target_.GetLocalTime(); }
  char PathSeparator() const override { return target_.PathSeparator(); }
  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override {
    return target_.GetTempPath(size, buffer);
  }
  bool CreateDirectory(const char* path) override { return target_.CreateDirectory(path); }
  std::uint32_t GetTempFileName(const char* directory, const char* prefix, std::uint32_t unique,
                                char* out) override {
    return target_.GetTempFileName(directory, prefix, unique, out);
  }
  // The last error comes from the target. An override that fails without calling the target leaves
  // this unchanged, so it must override GetLastError as well to report its own code.
  std::uint32_t GetLastError() override { return target_.GetLastError(); }
  // Wrapper and target hand out the same stream, so a file opened through either one is the file
  // both see.
  OutputFile& ReportFile() override { return target_.ReportFile(); }

  std::size_t GetEnvironment(const char* name, char* buffer, std::size_t size) override {
    return target_.GetEnvironment(name, buffer, size);
  }

  LibraryHandle OpenLibrary(const char* name) override { return target_.OpenLibrary(name); }
  LibraryHandle OpenLibraryBesideModule(const char* name) override {
    return target_.OpenLibraryBesideModule(name);
  }
  void* FindSymbol(LibraryHandle library, const char* name) override {
    return target_.FindSymbol(library, name);
  }
  void* FindOrdinal(LibraryHandle library, unsigned ordinal) override {
    return target_.FindOrdinal(library, ordinal);
  }
  void LibraryError(char* buffer, std::size_t size) override { target_.LibraryError(buffer, size); }
  void CloseLibrary(LibraryHandle library) override { target_.CloseLibrary(library); }

 private:
  // Held by reference: the wrapper neither owns nor copies the target, and Platform's deleted copy
  // operations keep the wrapper itself from being copied.
  Platform& target_;
};

}  // namespace kestrin
