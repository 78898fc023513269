// The Platform seam on Windows: the registry of the current user, the
// system's local time, temporary directory and unique file names, a text-mode
// report stream, the environment and the system's library loader (which
// looks for a library where the system would, but never in the current
// directory: see LibraryFolders.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/CrLfOutputFile.h"
#include "platform/Platform.h"

namespace kestrin {

class Win32OutputFile final : public CrLfOutputFile {
 public:
  ~Win32OutputFile() override;
  bool Open(const char* path) override;
  void Close() override;

 private:
  bool IsOpen() const override { return handle_ != nullptr; }
  std::size_t WriteBytes(const char* data, std::size_t size) override;

  void* handle_ = nullptr;  // INVALID_HANDLE_VALUE is kept as null
};

class Win32Platform final : public Platform {
 public:
  Win32Platform() = default;
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  RegistryKey OpenKey(const char* path) override;
  RegistryKey CreateKey(const char* path) override;
  bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override;
  bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  void CloseKey(RegistryKey key) override;

  LocalTime GetLocalTime() override;
  char PathSeparator() const override { return '\\'; }
  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override;
  bool CreateDirectory(const char* path) override;
  std::uint32_t GetTempFileName(const char* directory, const char* prefix, std::uint32_t unique,
                                char* out) override;
  std::uint32_t GetLastError() override;
  OutputFile& ReportFile() override { return reportFile_; }

  std::size_t GetEnvironment(const char* name, char* buffer, std::size_t size) override;

  LibraryHandle OpenLibrary(const char* name) override;
  LibraryHandle OpenLibraryBesideModule(const char* name) override;
  void* FindSymbol(LibraryHandle library, const char* name) override;
  void* FindOrdinal(LibraryHandle library, unsigned ordinal) override;
  void LibraryError(char* buffer, std::size_t size) override;
  void CloseLibrary(LibraryHandle library) override;

 private:
  Win32OutputFile reportFile_;
  // Loads the library at the full path, its dependencies looked for beside
  // it and in the system's folders; null with libraryError_ set on failure.
  LibraryHandle LoadFromPath(const char* path);

  std::uint32_t libraryError_ = 0;  // the system's code of the last loader failure
};

}  // namespace kestrin
