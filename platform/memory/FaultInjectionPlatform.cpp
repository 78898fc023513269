/*
 * Wraps another Platform so that each operation is recorded in `calls`, counted per operation, and
 * then either forwarded to the target or answered with that operation's failure value without
 * reaching the target. Failures are scheduled per operation and per occurrence number, and
 * occurrence 0 catches any call that has no exact entry. Operations that can fail pass through
 * Fails, which records the call and decides; the rest pass through Forwarded, which only records.
 * The outcome of the last decision is kept so that GetLastError and LibraryError report the
 * injected code instead of the target's. The report stream is wrapped by a nested File that
 * records through the same owner.
 */
#include "platform/memory/FaultInjectionPlatform.h"

#include <algorithm>

#include "text/TextWriter.h"

namespace kestrin {

const char* PlatformCallName(PlatformCall call) {
  switch (call) {
    case PlatformCall::OpenKey:
      return "OpenKey";
    case PlatformCall::CreateKey:
      return "CreateKey";
    case PlatformCall::QueryValue:
      return "QueryValue";
    case PlatformCall::SetValue:
      return "SetValue";
    case PlatformCall::CloseKey:
      return "CloseKey";
    case PlatformCall::GetLocalTime:
      return "GetLocalTime";
    case PlatformCall::GetTempPath:
      return "GetTempPath";
    case PlatformCall::CreateDirectory:
      return "CreateDirectory";
    case PlatformCall::GetTempFileName:
      return "GetTempFileName";
    case PlatformCall::GetLastError:
      return "GetLastError";
    case PlatformCall::ReportOpen:
      return "ReportOpen";
    case PlatformCall::ReportWrite:
      return "ReportWrite";
    case PlatformCall::ReportEndLine:
      return "ReportEndLine";
    case PlatformCall::ReportClose:
      return "ReportClose";
    case PlatformCall::GetEnvironment:
      return "GetEnvironment";
    case PlatformCall::OpenLibrary:
      return "OpenLibrary";
    case PlatformCall::OpenLibraryBesideModule:
      return "OpenLibraryBesideModule";
    case PlatformCall::FindSymbol:
      return "FindSymbol";
    case PlatformCall::FindOrdinal:
      return "FindOrdinal";
    case PlatformCall::LibraryError:
      return "LibraryError";
    case PlatformCall::CloseLibrary:
      return "CloseLibrary";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "?";
}

// The true cases are exactly the operations whose overrides below go through Fails; every other
// operation is recorded by Forwarded or by File without a failure decision.
bool PlatformCallCanFail(PlatformCall call) {
  switch (call) {
    case PlatformCall::OpenKey:
    case PlatformCall::CreateKey:
    case PlatformCall::QueryValue:
    case PlatformCall::SetValue:
    case PlatformCall::GetTempPath:
    case PlatformCall::CreateDirectory:
    case PlatformCall::GetTempFileName:
    case PlatformCall::ReportOpen:
    case PlatformCall::GetEnvironment:
    case PlatformCall::OpenLibrary:
    case PlatformCall::OpenLibraryBesideModule:
    case PlatformCall::FindSymbol:
    case PlatformCall::FindOrdinal:
      return true;
    default:
      return false;
  }
}

// The report stream, forwarded, with its opening made to fail on demand.
class FaultInjectionPlatform::File final : public OutputFile {
 public:
  explicit File(FaultInjectionPlatform& owner) : owner_(owner) {}
  bool Open(const char* path) override {
    // Going through Fails makes the open both recorded and failable; a failed open never reaches
    // the target's stream.
    if (owner_.Fails(PlatformCall::ReportOpen))
      return false;
    // The target's stream is looked up again on each call rather than kept.
    return owner_.Target().ReportFile().Open(path);
  }
  void Write(std::string_view text) override {
    // Write, EndLine and Close are pushed onto `calls` only, not onto the occurrence counts, so
    // they show in Count but leave the last injected error as it was.
    owner_.calls.push_back(PlatformCall::ReportWrite);
    owner_.Target().ReportFile().Write(text);
  }
  void EndLine() override {
    owner_.calls.push_back(PlatformCall::ReportEndLine);
    owner_.Target().ReportFile().EndLine();
  }
  void Close() override {
    owner_.calls.push_back(PlatformCall::ReportClose);
    owner_.Target().ReportFile().Close();
  }

 private:
  FaultInjectionPlatform& owner_;
};

// File keeps a reference to this object, and the unique_ptr member ensures it is destroyed
// together with its owner.
FaultInjectionPlatform::FaultInjectionPlatform(Platform& target)
    : PlatformWrapper(target), file_(std::make_unique<File>(*this)) {}

FaultInjectionPlatform::~FaultInjectionPlatform() = default;

// Setting the same call and occurrence again replaces the error. For example, Fail(OpenKey, 2, 5)
// together with Fail(OpenKey, 0, 2) makes the second OpenKey report 5 and every other OpenKey
// report 2.
void FaultInjectionPlatform::Fail(PlatformCall call, int occurrence, std::uint32_t error) {
  failures_[call][occurrence] = error;
}

void FaultInjectionPlatform::ClearFailures() {
  failures_.clear();
  // Resetting the counts restarts occurrence numbering, so the next call of each operation is
  // occurrence 1 again.
  counts_.clear();
  calls.clear();
  injected = 0;
}

int FaultInjectionPlatform::Count(PlatformCall call) const {
  // Counts the record rather than counts_, so report writes, line ends and closes are included;
  // each query is linear in the record's length.
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

bool FaultInjectionPlatform::Fails(PlatformCall call) {
  calls.push_back(call);
  // The count is incremented before the lookup, so the first call is occurrence 1. For example,
  // after Fail(SetValue, 2, 5), the first SetValue finds no entry for 1 and none for 0 and passes;
  // the second finds 2, sets lastError_ to 5 and raises injected to 1.
  const int n = ++counts_[call];
  const auto found = failures_.find(call);
  if (found != failures_.end()) {
    auto error = found->second.find(n);
    if (error == found->second.end())
      error = found->second.find(0);
    if (error != found->second.end()) {
      ++injected;
      lastWasInjected_ = true;
      lastError_ = error->second;
      return true;
    }
  }
  // A call that is not failed clears the flag, so the target's own error code shows again
  // afterwards.
  lastWasInjected_ = false;
  return false;
}

// Does not touch lastWasInjected_: GetLastError and LibraryError record themselves here and then
// still need the preceding decision.
void FaultInjectionPlatform::Forwarded(PlatformCall call) {
  calls.push_back(call);
  ++counts_[call];
}

RegistryKey FaultInjectionPlatform::OpenKey(const char* path) {
  // A failed open returns no key and leaves the target untouched, so nothing is opened that would
  // later need closing.
  return Fails(PlatformCall::OpenKey) ? nullptr : Target().OpenKey(path);
}

RegistryKey FaultInjectionPlatform::CreateKey(const char* path) {
  return Fails(PlatformCall::CreateKey) ? nullptr : Target().CreateKey(path);
}

bool FaultInjectionPlatform::QueryValue(RegistryKey key, const char* name, std::uint32_t* type,
                                        void* data, std::uint32_t* size) {
  // The short-circuit means the target is called only when no failure is injected; an injected
  // failure leaves type, data and size untouched.
  return !Fails(PlatformCall::QueryValue) && Target().QueryValue(key, name, type, data, size);
}

bool FaultInjectionPlatform::SetValue(RegistryKey key, const char* name, std::uint32_t type,
                                      const void* data, std::uint32_t size) {
  return !Fails(PlatformCall::SetValue) && Target().SetValue(key, name, type, data, size);
}

void FaultInjectionPlatform::CloseKey(RegistryKey key) {
  Forwarded(PlatformCall::CloseKey);
  Target().CloseKey(key);
}

LocalTime FaultInjectionPlatform::GetLocalTime() {
  Forwarded(PlatformCall::GetLocalTime);
  return Target().GetLocalTime();
}

std::uint32_t FaultInjectionPlatform::GetTempPath(std::uint32_t size, char* buffer) {
  if (Fails(PlatformCall::GetTempPath)) {
    // The buffer is emptied only when it has room for at least the terminator, matching the zero
    // length returned.
    if (size > 0)
      buffer[0] = '\0';
    return 0;
  }
  return Target().GetTempPath(size, buffer);
}

bool FaultInjectionPlatform::CreateDirectory(const char* path) {
  return !Fails(PlatformCall::CreateDirectory) && Target().CreateDirectory(path);
}

std::uint32_t FaultInjectionPlatform::GetTempFileName(const char* directory, const char* prefix,
                                                      std::uint32_t unique, char* out) {
  return Fails(PlatformCall::GetTempFileName)
             ? 0
             : Target().GetTempFileName(directory, prefix, unique, out);
}

std::uint32_t FaultInjectionPlatform::GetLastError() {
  Forwarded(PlatformCall::GetLastError);
  // The injected code is reported only while the most recent Fails decision was a failure.
  return lastWasInjected_ ? lastError_ : Target().GetLastError();
}

OutputFile& FaultInjectionPlatform::ReportFile() {
  // Returns the recording wrapper, not the target's stream, so report traffic shows in `calls`.
  return *file_;
}

std::size_t FaultInjectionPlatform::GetEnvironment(const char* name, char* buffer,
                                                   std::size_t size) {
  if (Fails(PlatformCall::GetEnvironment)) {
    // Same empty result as an unset variable: a terminator when there is room, and length 0.
    if (size > 0)
      buffer[0] = '\0';
    return 0;
  }
  return Target().GetEnvironment(name, buffer, size);
}

LibraryHandle FaultInjectionPlatform::OpenLibrary(const char* name) {
  return Fails(PlatformCall::OpenLibrary) ? nullptr : Target().OpenLibrary(name);
}

LibraryHandle FaultInjectionPlatform::OpenLibraryBesideModule(const char* name) {
  return Fails(PlatformCall::OpenLibraryBesideModule) ? nullptr
                                                      : Target().OpenLibraryBesideModule(name);
}

void* FaultInjectionPlatform::FindSymbol(LibraryHandle library, const char* name) {
  return Fails(PlatformCall::FindSymbol) ? nullptr : Target().FindSymbol(library, name);
}

void* FaultInjectionPlatform::FindOrdinal(LibraryHandle library, unsigned ordinal) {
  return Fails(PlatformCall::FindOrdinal) ? nullptr : Target().FindOrdinal(library, ordinal);
}

void FaultInjectionPlatform::LibraryError(char* buffer, std::size_t size) {
  Forwarded(PlatformCall::LibraryError);
  // For an injected failure the message is composed locally; for example, an error of 5 gives
  // "injected failure (system error 5)". With a size of 0 nothing is written.
  if (!lastWasInjected_) {
    Target().LibraryError(buffer, size);
  } else if (size > 0) {
    TextWriter line(buffer, size);
    line.AppendFormattedInteger("injected failure (system error %u)", lastError_);
    line.AppendNul();
  }
}

void FaultInjectionPlatform::CloseLibrary(LibraryHandle library) {
  Forwarded(PlatformCall::CloseLibrary);
  Target().CloseLibrary(library);
}

}  // namespace kestrin
