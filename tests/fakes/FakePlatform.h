// A Platform for unit tests: an in-memory platform (MemoryPlatform) under a
// fault injector, with what the tests of every area want on top: a registry
// that records every operation in order and that a test reads and fills as a
// plain map, a local time the test sets, loader calls recorded, and simple
// switches that make one kind of operation fail. Nothing touches the real
// file system; the report files are in memory (ReportFiles, FileContent).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/FaultInjectionPlatform.h"
#include "platform/memory/MemoryPlatform.h"

namespace kestrin::test {

struct RegistryValue {
  std::uint32_t type = 0;
  std::string data;  // the stored bytes, exactly
};

// Holds the memory platform so that it is made before the injector over it.
struct FakePlatformMemory {
  MemoryPlatform memory;
};

class FakePlatform : private FakePlatformMemory, public FaultInjectionPlatform {
 public:
  FakePlatform();
  ~FakePlatform() override;
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  using FakePlatformMemory::memory;

  // --- Registry -------------------------------------------------------------
  // key path -> value name -> value
  std::map<std::string, std::map<std::string, RegistryValue>> registry;
  // "open PATH", "open-failed PATH", "create PATH", "query NAME", "set NAME",
  // "close PATH", in order.
  std::vector<std::string> registryLog;
  bool failCreateKey = false;
  bool failSetValue = false;

  RegistryKey OpenKey(const char* path) override;
  RegistryKey CreateKey(const char* path) override;
  bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override;
  bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  void CloseKey(RegistryKey key) override;

  // --- Time and files -------------------------------------------------------
  LocalTime now{1999, 7, 4, 9, 5, 3, 7};
  LocalTime GetLocalTime() override { return now; }

  std::string tempDir = "/tmp/kestrin-test/";  // ends in '/'
  bool failTempPath = false;
  bool failTempFileName = false;
  bool failReportOpen = false;
  std::uint32_t injectedError = 0;  // the last error a failure above reports

  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override;
  std::uint32_t GetTempFileName(const char* directory, const char* prefix, std::uint32_t unique,
                                char* out) override;
  std::uint32_t GetLastError() override;
  OutputFile& ReportFile() override;

  // The files in the report directory (VerUdor under tempDir), and a file's
  // bytes.
  std::vector<std::string> ReportFiles() const;
  std::string FileContent(const std::string& path) const { return memory.FileContent(path); }

  // --- Environment and shared libraries --------------------------------------
  std::map<std::string, std::string>& environment = memory.environment;
  std::map<std::string, MemoryPlatform::Library>& libraries = memory.libraries;
  std::string& loaderError = memory.loaderError;
  // "open NAME", "open-failed NAME", "beside NAME", "beside-failed NAME"
  // (beside the module), "symbol NAME", "ordinal N", "missing NAME|N",
  // "close NAME", in order.
  std::vector<std::string> loaderLog;
  int openAttempts = 0;
  int openLibraries = 0;  // opened and not yet closed

  template <typename Calls>
  void InstallClientLibrary(const std::string& name, const Calls& calls) {
    memory.InstallClientLibrary(name, calls);
  }

  LibraryHandle OpenLibrary(const char* name) override;
  LibraryHandle OpenLibraryBesideModule(const char* name) override;
  void* FindSymbol(LibraryHandle library, const char* name) override;
  void* FindOrdinal(LibraryHandle library, unsigned ordinal) override;
  void CloseLibrary(LibraryHandle library) override;

 private:
  class FailingOpenFile;
  struct OpenKeyRecord {
    std::string path;
    bool writable;
  };
  std::vector<OpenKeyRecord*> openKeys_;
  std::unique_ptr<FailingOpenFile> failingFile_;
  std::map<LibraryHandle, std::string> libraryNames_;
  bool ownFailure_ = false;  // the last failure was one of the switches above
};

}  // namespace kestrin::test
