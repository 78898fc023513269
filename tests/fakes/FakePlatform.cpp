#include "fakes/FakePlatform.h"

#include <cstring>

#include "text/FixedText.h"

namespace kestrin::test {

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

FakePlatform::FakePlatform() : FaultInjectionPlatform(memory) {}

FakePlatform::~FakePlatform() {
  for (auto* key : openKeys_)
    delete key;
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
  ownFailure_ = failTempPath;
  if (failTempPath) {
    if (size > 0)
      buffer[0] = '\0';
    return 0;
  }
  // The test's directory exists, whatever it was set to.
  memory.SetTempDirectory(tempDir);
  return FaultInjectionPlatform::GetTempPath(size, buffer);
}

std::uint32_t FakePlatform::GetTempFileName(const char* directory, const char* prefix,
                                            std::uint32_t unique, char* out) {
  ownFailure_ = failTempFileName;
  if (failTempFileName)
    return 0;
  return FaultInjectionPlatform::GetTempFileName(directory, prefix, unique, out);
}

std::uint32_t FakePlatform::GetLastError() {
  return ownFailure_ ? injectedError : FaultInjectionPlatform::GetLastError();
}

OutputFile& FakePlatform::ReportFile() {
  if (!failingFile_)
    failingFile_ = std::make_unique<FailingOpenFile>(FaultInjectionPlatform::ReportFile());
  failingFile_->fail = failReportOpen;
  return *failingFile_;
}

LibraryHandle FakePlatform::OpenLibrary(const char* name) {
  ++openAttempts;
  LibraryHandle library = FaultInjectionPlatform::OpenLibrary(name);
  loaderLog.push_back((library ? "open " : "open-failed ") + std::string(name));
  if (library) {
    ++openLibraries;
    libraryNames_[library] = name;
  }
  return library;
}

LibraryHandle FakePlatform::OpenLibraryBesideModule(const char* name) {
  ++openAttempts;
  LibraryHandle library = FaultInjectionPlatform::OpenLibraryBesideModule(name);
  loaderLog.push_back((library ? "beside " : "beside-failed ") + std::string(name));
  if (library) {
    ++openLibraries;
    libraryNames_[library] = memory.moduleFolder + name;
  }
  return library;
}

void* FakePlatform::FindSymbol(LibraryHandle library, const char* name) {
  void* address = FaultInjectionPlatform::FindSymbol(library, name);
  loaderLog.push_back((address ? "symbol " : "missing ") + std::string(name));
  return address;
}

void* FakePlatform::FindOrdinal(LibraryHandle library, unsigned ordinal) {
  void* address = FaultInjectionPlatform::FindOrdinal(library, ordinal);
  loaderLog.push_back((address ? "ordinal " : "missing ") + std::to_string(ordinal));
  return address;
}

void FakePlatform::CloseLibrary(LibraryHandle library) {
  if (library == nullptr)
    return;
  loaderLog.push_back("close " + libraryNames_[library]);
  --openLibraries;
  FaultInjectionPlatform::CloseLibrary(library);
}

std::vector<std::string> FakePlatform::ReportFiles() const {
  return memory.FilesIn(tempDir + "VerUdor");
}

}  // namespace kestrin::test
