#include "fakes/FakePlatform.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "text/FixedText.h"

namespace kestrin::test {

namespace fs = std::filesystem;

class FakePlatform::FailingOpenFile final : public OutputFile {
 public:
  explicit FailingOpenFile(OutputFile& real) : real_(real) {}
  bool fail = false;
  bool Open(const char* path) override { return fail ? false : real_.Open(path); }
  void Write(std::string_view text) override { real_.Write(text); }
  void EndLine() override { real_.EndLine(); }
  void Close() override { real_.Close(); }

 private:
  OutputFile& real_;
};

FakePlatform::FakePlatform() {
  std::string pattern = (fs::temp_directory_path() / "kestrin-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  tempDir = pattern + "/";
}

FakePlatform::~FakePlatform() {
  for (auto* key : openKeys_)
    delete key;
  std::error_code ignored;
  fs::remove_all(tempDir, ignored);
}

RegistryKey FakePlatform::OpenKey(const char* path) {
  if (registry.find(path) == registry.end()) {
    registryLog.push_back(std::string("open-failed ") + path);
    return nullptr;
  }
  registryLog.push_back(std::string("open ") + path);
  auto* key = new OpenKeyRecord{path, false};
  openKeys_.push_back(key);
  return key;
}

RegistryKey FakePlatform::CreateKey(const char* path) {
  if (failCreateKey) {
    registryLog.push_back(std::string("create-failed ") + path);
    return nullptr;
  }
  registryLog.push_back(std::string("create ") + path);
  registry[path];
  auto* key = new OpenKeyRecord{path, true};
  openKeys_.push_back(key);
  return key;
}

bool FakePlatform::QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  registryLog.push_back(std::string("query ") + name);
  const auto& values = registry[k->path];
  const auto found = values.find(name);
  if (found == values.end() || found->second.data.size() > *size)
    return false;
  *type = found->second.type;
  *size = static_cast<std::uint32_t>(found->second.data.size());
  std::memcpy(data, found->second.data.data(), found->second.data.size());
  return true;
}

bool FakePlatform::SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  registryLog.push_back(std::string("set ") + name);
  if (failSetValue || !k->writable)
    return false;
  registry[k->path][name] = RegistryValue{type, std::string(static_cast<const char*>(data), size)};
  return true;
}

void FakePlatform::CloseKey(RegistryKey key) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  registryLog.push_back("close " + k->path);
  std::erase(openKeys_, k);
  delete k;
}

std::uint32_t FakePlatform::GetTempPath(std::uint32_t size, char* buffer) {
  if (failTempPath) {
    lastError_ = injectedError;
    return 0;
  }
  if (!CopyText(buffer, size, tempDir)) {
    lastError_ = 36;
    return 0;
  }
  return static_cast<std::uint32_t>(tempDir.size());
}

std::uint32_t FakePlatform::GetTempFileName(const char* directory, const char* prefix,
                                            std::uint32_t unique, char* out) {
  if (failTempFileName) {
    lastError_ = injectedError;
    return 0;
  }
  return PosixPlatform::GetTempFileName(directory, prefix, unique, out);
}

OutputFile& FakePlatform::ReportFile() {
  if (!failingFile_)
    failingFile_ = std::make_unique<FailingOpenFile>(PosixPlatform::ReportFile());
  failingFile_->fail = failReportOpen;
  return *failingFile_;
}

std::size_t FakePlatform::GetEnvironment(const char* name, char* buffer, std::size_t size) {
  if (size > 0)
    buffer[0] = '\0';
  const auto found = environment.find(name);
  if (found == environment.end())
    return 0;
  if (found->second.size() < size)
    CopyText(buffer, size, found->second);
  return found->second.size();
}

void FakePlatform::InstallClientLibrary(const std::string& name, const OciCalls& calls) {
  void* entries[kOciCallCount] = {
      reinterpret_cast<void*>(calls.olog),   reinterpret_cast<void*>(calls.oopen),
      reinterpret_cast<void*>(calls.oparse), reinterpret_cast<void*>(calls.oexec),
      reinterpret_cast<void*>(calls.odefin), reinterpret_cast<void*>(calls.ofetch),
      reinterpret_cast<void*>(calls.ocom),   reinterpret_cast<void*>(calls.oclose),
      reinterpret_cast<void*>(calls.ologof), reinterpret_cast<void*>(calls.oerhms)};
  FakeLibrary library;
  for (std::size_t i = 0; i < kOciCallCount; ++i) {
    if (entries[i] == nullptr)
      continue;
    library.symbols[kOciCallExports[i].name] = entries[i];
    library.ordinals[kOciCallExports[i].ordinal] = entries[i];
  }
  libraries[name] = library;
}

void FakePlatform::InstallClientLibrary(const std::string& name, const CurrentCalls& calls) {
  void* entries[kCurrentCallCount] = {
      reinterpret_cast<void*>(calls.envCreate),   reinterpret_cast<void*>(calls.handleAlloc),
      reinterpret_cast<void*>(calls.handleFree),  reinterpret_cast<void*>(calls.logon),
      reinterpret_cast<void*>(calls.logoff),      reinterpret_cast<void*>(calls.stmtPrepare2),
      reinterpret_cast<void*>(calls.stmtRelease), reinterpret_cast<void*>(calls.stmtExecute),
      reinterpret_cast<void*>(calls.defineByPos), reinterpret_cast<void*>(calls.stmtFetch2),
      reinterpret_cast<void*>(calls.transCommit), reinterpret_cast<void*>(calls.attrSet),
      reinterpret_cast<void*>(calls.attrGet),     reinterpret_cast<void*>(calls.errorGet)};
  FakeLibrary& library = libraries[name];
  for (std::size_t i = 0; i < kCurrentCallCount; ++i) {
    if (entries[i] != nullptr)
      library.symbols[kCurrentCallNames[i]] = entries[i];
  }
}

// A handle is the address of the library's entry in `libraries`.
LibraryHandle FakePlatform::OpenLibrary(const char* name) {
  ++openAttempts;
  const auto found = libraries.find(name);
  if (found == libraries.end()) {
    loaderLog.push_back(std::string("open-failed ") + name);
    lastLoaderError_ = loaderError;
    return nullptr;
  }
  loaderLog.push_back(std::string("open ") + name);
  ++openLibraries;
  return &*found;
}

void* FakePlatform::FindSymbol(LibraryHandle library, const char* name) {
  auto& entry = *static_cast<std::pair<const std::string, FakeLibrary>*>(library);
  const auto found = entry.second.symbols.find(name);
  if (found == entry.second.symbols.end()) {
    loaderLog.push_back(std::string("missing ") + name);
    lastLoaderError_ = entry.first + ": undefined symbol: " + name;
    return nullptr;
  }
  loaderLog.push_back(std::string("symbol ") + name);
  return found->second;
}

void* FakePlatform::FindOrdinal(LibraryHandle library, unsigned ordinal) {
  auto& entry = *static_cast<std::pair<const std::string, FakeLibrary>*>(library);
  const auto found = entry.second.ordinals.find(ordinal);
  if (found == entry.second.ordinals.end()) {
    loaderLog.push_back("missing " + std::to_string(ordinal));
    lastLoaderError_ = "The specified procedure could not be found";
    return nullptr;
  }
  loaderLog.push_back("ordinal " + std::to_string(ordinal));
  return found->second;
}

void FakePlatform::LibraryError(char* buffer, std::size_t size) {
  CopyText(buffer, size, lastLoaderError_);
}

void FakePlatform::CloseLibrary(LibraryHandle library) {
  if (library == nullptr)
    return;
  loaderLog.push_back("close " +
                      static_cast<std::pair<const std::string, FakeLibrary>*>(library)->first);
  --openLibraries;
}

std::vector<std::string> FakePlatform::ReportFiles() const {
  std::vector<std::string> files;
  std::error_code ignored;
  const fs::path dir = fs::path(tempDir) / "VerUdor";
  if (!fs::exists(dir, ignored))
    return files;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    files.push_back(entry.path().string());
  }
  return files;
}

}  // namespace kestrin::test
