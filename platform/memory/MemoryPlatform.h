// A Platform held wholly in memory, for unit tests, fuzz targets and
// benchmarks on any system: a registry of keys and values, a local time the
// caller sets, a temporary directory with its sub-directories and files, the
// environment, and shared libraries made of tables the caller puts in reach.
// It behaves as the Windows services behind the real platform do (key names
// without regard to ASCII case, report files made by GetTempFileName, CR LF
// line ends) and reports the same kinds of failure with POSIX error numbers.
// Nothing touches the real file system.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oracle/CurrentCalls.h"
#include "oracle/OciCalls.h"
#include "platform/Platform.h"

namespace kestrin {

class MemoryPlatform : public Platform {
 public:
  MemoryPlatform();
  ~MemoryPlatform() override;
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  // --- What the caller sets and reads ----------------------------------------

  LocalTime now{1999, 7, 4, 9, 5, 3, 7};
  // The temporary directory GetTempPath gives; it exists from the start.
  // Changing it makes the new one exist too.
  void SetTempDirectory(const std::string& directory);
  const std::string& TempDirectory() const { return tempDirectory_; }

  std::map<std::string, std::string> environment;

  bool DirectoryExists(const std::string& path) const;
  bool FileExists(const std::string& path) const;
  // The file's bytes, or "" when there is none.
  std::string FileContent(const std::string& path) const;
  // Removes a file; false when there was none.
  bool RemoveFile(const std::string& path);
  // The full names of the files directly in `directory`, in name order.
  std::vector<std::string> FilesIn(const std::string& directory) const;
  bool ReportFileOpen() const;
  int OpenKeys() const { return static_cast<int>(openKeys_.size()); }

  // A value as stored: its type and bytes; null when the key or value is
  // missing. Key paths and names compare without regard to ASCII case.
  struct Value {
    std::uint32_t type = 0;
    std::string data;
  };
  const Value* StoredValue(const std::string& key, const std::string& name) const;

  // Shared libraries: what OpenLibrary finds, by the name asked for.
  struct Library {
    std::map<std::string, void*> symbols;
    std::map<unsigned, void*> ordinals;
  };
  std::map<std::string, Library> libraries;
  // The folder of the module's own file, ending in '/': OpenLibraryBesideModule
  // looks for moduleFolder + name in `libraries`.
  std::string moduleFolder = "/plugins/kestrin/";
  std::string loaderError = "no such library";  // the reason for a name not in `libraries`
  // A library exporting the version-7 calls by name and at their ordinals.
  void InstallClientLibrary(const std::string& name, const OciCalls& calls);
  // A library exporting the current calls by name.
  void InstallClientLibrary(const std::string& name, const CurrentCalls& calls);
  int OpenLibraries() const { return openLibraries_; }

  // --- Platform ------------------------------------------------------------------

  RegistryKey OpenKey(const char* path) override;
  RegistryKey CreateKey(const char* path) override;
  bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override;
  bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                std::uint32_t size) override;
  void CloseKey(RegistryKey key) override;

  LocalTime GetLocalTime() override { return now; }
  char PathSeparator() const override { return '/'; }
  std::uint32_t GetTempPath(std::uint32_t size, char* buffer) override;
  bool CreateDirectory(const char* path) override;
  std::uint32_t GetTempFileName(const char* directory, const char* prefix, std::uint32_t unique,
                                char* out) override;
  std::uint32_t GetLastError() override { return lastError_; }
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
  struct Key {
    std::string path;
    std::map<std::string, std::pair<std::string, Value>> values;  // folded name -> name, value
  };
  struct OpenKeyRecord {
    std::string folded;
    bool writable;
  };

  static std::string Folded(const std::string& text);
  static std::string WithoutTrailingSlash(std::string path);
  static std::string Parent(const std::string& path);

  std::map<std::string, Key> keys_;  // by folded path
  std::set<OpenKeyRecord*> openKeys_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> files_;
  std::string tempDirectory_;
  std::uint32_t lastError_ = 0;
  std::uint32_t nameCounter_ = 0;
  std::unique_ptr<File> reportFile_;
  std::string lastLoaderError_;
  int openLibraries_ = 0;
};

}  // namespace kestrin
