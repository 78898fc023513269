// A Platform that forwards to another one, records every call in order and
// makes chosen calls fail, the way a failing system would: by operation and
// occurrence, with the system error code the failure then reports. Tests use
// it to try every failure the module can meet, one at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatformWrapper.h"

namespace kestrin {

// Every operation of the Platform seam, the report stream's included.
enum class PlatformCall {
  OpenKey,
  CreateKey,
  QueryValue,
  SetValue,
  CloseKey,
  GetLocalTime,
  GetTempPath,
  CreateDirectory,
  GetTempFileName,
  GetLastError,
  ReportOpen,
  ReportWrite,
  ReportEndLine,
  ReportClose,
  GetEnvironment,
  OpenLibrary,
  OpenLibraryBesideModule,
  FindSymbol,
  FindOrdinal,
  LibraryError,
  CloseLibrary,
};

// The operation's name, as the recorder shows it.
const char* PlatformCallName(PlatformCall call);

// Whether the operation has a failure to report (the others cannot fail, or
// fail without telling, like a write to a full disk).
bool PlatformCallCanFail(PlatformCall call);

class FaultInjectionPlatform : public PlatformWrapper {
 public:
  explicit FaultInjectionPlatform(Platform& target);
  ~FaultInjectionPlatform() override;
  FaultInjectionPlatform(const FaultInjectionPlatform&) = delete;
  FaultInjectionPlatform& operator=(const FaultInjectionPlatform&) = delete;

  // Makes the `occurrence`-th call of `call` (from 1, counted from the last
  // ClearFailures; 0 for every call) fail, reporting `error` as the system's
  // error code. The failure is what the operation's contract gives for one:
  // no key, false, 0, no library, an environment variable that is not set.
  void Fail(PlatformCall call, int occurrence, std::uint32_t error);
  // Forgets the failures, the counts and the record.
  void ClearFailures();

  std::vector<PlatformCall> calls;  // every call, in order
  int injected = 0;                 // failures made so far
  int Count(PlatformCall call) const;

  RegistryKey OpenKey(const char* path) override;
  RegistryKey CreateKey(const char* path) override;
  bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override;
  bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  void CloseKey(RegistryKey key) override;
  LocalTime GetLocalTime() override;
  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override;
  bool CreateDirectory(const char* path) override;
  std::uint32_t GetTempFileName(const char* directory, const char* prefix, std::uint32_t unique,
                                char* out) override;
  std::uint32_t GetLastError() override;
  OutputFile& ReportFile() override;
  std::size_t GetEnvironment(const char* name, char* buffer, std::size_t size) override;
  LibraryHandle OpenLibrary(const char* name) override;
  LibraryHandle OpenLibraryBesideModule(const char* name) override;
  void* FindSymbol(LibraryHandle library, const char* name) override;
  void* FindOrdinal(LibraryHandle library, unsigned ordinal) override;
  void LibraryError(char* buffer, std::size_t size) override;
  void CloseLibrary(LibraryHandle library) override;

 private:
  class File;
  // Records the call; true when this occurrence is to fail (the error is
  // then what GetLastError and LibraryError report).
  bool Fails(PlatformCall call);
  // Records a call that forwards and may set the target's own error.
  void Forwarded(PlatformCall call);

  std::map<PlatformCall, std::map<int, std::uint32_t>> failures_;
  std::map<PlatformCall, int> counts_;
  bool lastWasInjected_ = false;
  std::uint32_t lastError_ = 0;
  std::unique_ptr<File> file_;
};

}  // namespace kestrin
