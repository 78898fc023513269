/*
 * Implements an in-memory Platform: registry keys and their values live in maps under
 * ASCII-lowercased names, directories in a set of paths, files in a map from path to content, and
 * an environment map and fake libraries are exposed as members. Failing operations store a
 * system-style code in lastError_, or a loader message in lastLoaderError_, which LibraryError
 * copies out. Registry handles are heap OpenKeyRecords tracked in openKeys_ and freed by CloseKey
 * or the destructor, while library handles are addresses of `libraries` entries. The report stream
 * is a nested File that writes into files_ through CrLfOutputFile, and inspection helpers such as
 * FileContent, FilesIn and StoredValue read the state back.
 */
#include "platform/memory/MemoryPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/CrLfOutputFile.h"
#include "text/AsciiCase.h"
#include "text/FixedText.h"
#include "text/TextWriter.h"

namespace kestrin {

// The report stream into a file of the platform's.
class MemoryPlatform::File final : public CrLfOutputFile {
 public:
  explicit File(MemoryPlatform& platform) : platform_(platform) {}
  // Closing flushes bytes still buffered by CrLfOutputFile into the file's content.
  ~File() override { Close(); }

  bool Open(const char* path) override {
    // Any previously open file is flushed and closed before the new one is opened.
    Close();
    const std::string name = path;
    // Fails when the parent directory is missing or when the path itself names a directory.
    if (!platform_.DirectoryExists(Parent(name)) || platform_.DirectoryExists(name))
      return false;
    // Creates the file empty, or truncates an existing one, and Discard drops bytes buffered from
    // an earlier file.
    platform_.files_[name].clear();
    path_ = name;
    open_ = true;
    Discard();
    return true;
  }
  void Close() override {
    if (!open_)
      return;
    Flush();
    open_ = false;
  }
  bool IsOpen() const override { return open_; }

 private:
  std::size_t WriteBytes(const char* data, std::size_t size) override {
    // The path is looked up on each write, so RemoveFile takes effect even while the file is open.
    const auto file = platform_.files_.find(path_);
    if (file == platform_.files_.end())  // removed while open: the bytes are lost
      return 0;
    file->second.append(data, size);
    return size;
  }

  MemoryPlatform& platform_;
  std::string path_;
  bool open_ = false;
};

MemoryPlatform::MemoryPlatform() {
  // Also registers "/tmp" and "/" as existing directories.
  SetTempDirectory("/tmp/");
}

MemoryPlatform::~MemoryPlatform() {
  // Frees the key records that were never passed to CloseKey.
  for (OpenKeyRecord* key : openKeys_)
    delete key;
}

// Registry key and value names are compared through this copy, which makes lookups
// case-insensitive.
std::string MemoryPlatform::Folded(const std::string& text) {
  std::string folded = text;
  ToLowerAscii(folded);
  return folded;
}

std::string MemoryPlatform::WithoutTrailingSlash(std::string path) {
  // A lone "/" is kept so the root is never emptied; "a//" becomes "a".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// For example, "/tmp/x.tmp" gives "/tmp", "/tmp/" gives "/", and "name" (with no slash) gives ".".
std::string MemoryPlatform::Parent(const std::string& path) {
  const std::string trimmed = WithoutTrailingSlash(path);
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

void MemoryPlatform::SetTempDirectory(const std::string& directory) {
  tempDirectory_ = directory;
  // The directory and every one above it exist.
  for (std::string path = WithoutTrailingSlash(directory); !path.empty() && path != ".";
       path = Parent(path)) {
    directories_.insert(path);
    // Parent("/") is "/" again, so without this break an absolute path would loop forever;
    // relative paths stop at ".".
    if (path == "/")
      break;
  }
}

bool MemoryPlatform::DirectoryExists(const std::string& path) const {
  // Trailing slashes are ignored, so "/tmp/" and "/tmp" name the same directory; file lookups
  // below match the exact path only.
  return directories_.count(WithoutTrailingSlash(path)) != 0;
}

bool MemoryPlatform::FileExists(const std::string& path) const {
  return files_.count(path) != 0;
}

std::string MemoryPlatform::FileContent(const std::string& path) const {
  const auto found = files_.find(path);
  // An absent file reads as empty, so FileExists is needed to tell it apart from an empty one.
  return found == files_.end() ? std::string() : found->second;
}

bool MemoryPlatform::RemoveFile(const std::string& path) {
  return files_.erase(path) != 0;
}

std::vector<std::string> MemoryPlatform::FilesIn(const std::string& directory) const {
  const std::string dir = WithoutTrailingSlash(directory);
  std::vector<std::string> out;
  for (const auto& [path, content] : files_) {
    // Only direct children match, because the file's parent is compared with the trimmed
    // directory.
    if (Parent(path) == dir)
      out.push_back(path);
  }
  return out;
}

bool MemoryPlatform::ReportFileOpen() const {
  // False until ReportFile has first been requested, since the stream is created lazily.
  return reportFile_ && reportFile_->IsOpen();
}

const MemoryPlatform::Value* MemoryPlatform::StoredValue(const std::string& key,
                                                         const std::string& name) const {
  // Both the key and the value name are folded, so lookups ignore case; the result is nullptr when
  // either is absent.
  const auto k = keys_.find(Folded(key));
  if (k == keys_.end())
    return nullptr;
  const auto v = k->second.values.find(Folded(name));
  return v == k->second.values.end() ? nullptr : &v->second.second;
}

// --- Registry -------------------------------------------------------------------

namespace {

constexpr std::uint32_t kFileNotFound = 2;  // the Windows code the settings never show
constexpr std::uint32_t kAccessDenied = 5;

bool ValidKeyPath(const std::string& path) {
  // Rejects an empty path, a leading or trailing backslash, and a doubled backslash, which would
  // make an empty segment.
  return !path.empty() && path.front() != '\\' && path.back() != '\\' &&
         path.find("\\\\") == std::string::npos;
}

}  // namespace

RegistryKey MemoryPlatform::OpenKey(const char* path) {
  const std::string folded = Folded(path);
  if (keys_.count(folded) == 0) {
    lastError_ = kFileNotFound;
    return nullptr;
  }
  // Each open allocates a new read-only record, even for a key that is already open, so SetValue
  // through it is refused.
  auto* key = new OpenKeyRecord{folded, false};
  openKeys_.insert(key);
  return key;
}

RegistryKey MemoryPlatform::CreateKey(const char* path) {
  const std::string full = path;
  if (!ValidKeyPath(full)) {
    lastError_ = kAccessDenied;
    return nullptr;
  }
  // The key and every key above it.
  for (std::size_t end = full.find('\\');; end = full.find('\\', end + 1)) {
    const std::string part = full.substr(0, end);
    Key& key = keys_[Folded(part)];
    // A key keeps the spelling from its first creation, so later creations that differ in case do
    // not rename it.
    if (key.path.empty())
      key.path = part;
    if (end == std::string::npos)
      break;
  }
  auto* key = new OpenKeyRecord{Folded(full), true};
  openKeys_.insert(key);
  return key;
}

bool MemoryPlatform::QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                                std::uint32_t* size) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  const auto found = keys_.find(k->folded);
  if (found == keys_.end())
    return false;
  const auto value = found->second.values.find(Folded(name));
  if (value == found->second.values.end()) {
    lastError_ = kFileNotFound;
    return false;
  }
  const Value& v = value->second.second;
  // *size is the capacity on entry and the stored length on success; when the capacity is too
  // small nothing is copied and *size is left unchanged.
  if (v.data.size() > *size) {
    lastError_ = 234;  // more data than the buffer holds
    return false;
  }
  *type = v.type;
  *size = static_cast<std::uint32_t>(v.data.size());
  // The copy is skipped for an empty value, so data may be null when the value has no bytes.
  if (!v.data.empty())
    std::memcpy(data, v.data.data(), v.data.size());
  return true;
}

bool MemoryPlatform::SetValue(RegistryKey key, const char* name, std::uint32_t type,
                              const void* data, std::uint32_t size) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  const auto found = keys_.find(k->folded);
  // Refuses handles from OpenKey, which are not writable.
  if (!k->writable || found == keys_.end()) {
    lastError_ = kAccessDenied;
    return false;
  }
  auto& slot = found->second.values[Folded(name)];
  // The pair keeps the spelling of the latest write alongside the data, which is copied as raw
  // bytes, embedded zeros included.
  slot.first = name;
  slot.second = Value{type, std::string(static_cast<const char*>(data), size)};
  return true;
}

void MemoryPlatform::CloseKey(RegistryKey key) {
  auto* k = static_cast<OpenKeyRecord*>(key);
  // Null handles and handles that are not registered are ignored, so closing a key twice never
  // deletes its record twice.
  if (k == nullptr || openKeys_.erase(k) == 0)
    return;
  delete k;
}

// --- Files --------------------------------------------------------------------------

std::uint32_t MemoryPlatform::GetTempPath(std::uint32_t size, char* buffer) {
  std::string path = tempDirectory_;
  // The result always ends in a slash; the returned length excludes the terminator.
  if (path.empty() || path.back() != '/')
    path += '/';
  // Fails when the buffer is empty or when CopyText reports that the path does not fit.
  if (size == 0 || !CopyText(buffer, size, path)) {
    if (size > 0)
      buffer[0] = '\0';
    lastError_ = ENAMETOOLONG;
    return 0;
  }
  return static_cast<std::uint32_t>(path.size());
}

bool MemoryPlatform::CreateDirectory(const char* path) {
  const std::string dir = WithoutTrailingSlash(path);
  // Only one level is created: an existing entry gives EEXIST, and a missing parent gives ENOENT.
  if (DirectoryExists(dir) || FileExists(dir)) {
    lastError_ = EEXIST;
    return false;
  }
  if (!DirectoryExists(Parent(dir))) {
    lastError_ = ENOENT;
    return false;
  }
  directories_.insert(dir);
  return true;
}

std::uint32_t MemoryPlatform::GetTempFileName(const char* directory, const char* prefix,
                                              std::uint32_t unique, char* out) {
  const std::string dir = directory;
  if (!DirectoryExists(dir)) {
    lastError_ = ENOENT;
    return 0;
  }
  // A separator is added only when the directory does not already end with a slash.
  const bool separator = !dir.empty() && dir.back() != '/';
  for (int attempt = 0; attempt < 65535; ++attempt) {
    std::uint32_t number = unique;
    if (number == 0) {
      // With unique set to 0, a 16-bit counter supplies the number, and the wrap to 0 is skipped.
      // For example, prefix "kes" with number 0x1A gives "kes001A.tmp", since at most three prefix
      // characters are used.
      number = ++nameCounter_ & 0xFFFF;
      if (number == 0)
        continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%.3s%04X.tmp", prefix, static_cast<unsigned>(number));
    // At most 512 bytes are written into out, terminator included.
    TextWriter path(out, 512);
    path.Append(dir);
    if (separator)
      path.AppendChar('/');
    path.Append(name);
    path.AppendNul();
    if (path.Overflowed()) {
      lastError_ = ENAMETOOLONG;
      return 0;
    }
    if (unique != 0)
      return unique;
    if (files_.count(out) == 0) {
      // Reserves the name by creating it empty, so the next call moves on to another number.
      files_[out];
      return number;
    }
  }
  lastError_ = EEXIST;
  return 0;
}

OutputFile& MemoryPlatform::ReportFile() {
  // Created on first use; the File reaches back into this object's files and directories.
  if (!reportFile_)
    reportFile_ = std::make_unique<File>(*this);
  return *reportFile_;
}

// --- Environment and libraries ----------------------------------------------------------

std::size_t MemoryPlatform::GetEnvironment(const char* name, char* buffer, std::size_t size) {
  // The buffer is emptied first, and the value is copied only when it fits with its terminator.
  // For example, with "abc" a size of 3 copies nothing and returns 3, while a size of 4 copies it
  // and returns 3. An unset variable returns 0, the same as an empty value.
  if (size > 0)
    buffer[0] = '\0';
  const auto found = environment.find(name);
  if (found == environment.end())
    return 0;
  if (found->second.size() < size)
    CopyText(buffer, size, found->second);
  return found->second.size();
}

void MemoryPlatform::InstallClientLibrary(const std::string& name, const OciCalls& calls) {
  // The order of this array has to match kOciCallExports, because each slot is registered under
  // that table's name and ordinal.
  void* entries[kOciCallCount] = {
      reinterpret_cast<void*>(calls.olog),   reinterpret_cast<void*>(calls.oopen),
      reinterpret_cast<void*>(calls.oparse), reinterpret_cast<void*>(calls.oexec),
      reinterpret_cast<void*>(calls.odefin), reinterpret_cast<void*>(calls.ofetch),
      reinterpret_cast<void*>(calls.ocom),   reinterpret_cast<void*>(calls.oclose),
      reinterpret_cast<void*>(calls.ologof), reinterpret_cast<void*>(calls.oerhms)};
  Library& library = libraries[name];
  for (std::size_t i = 0; i < kOciCallCount; ++i) {
    // A null entry leaves that export missing, so looking it up fails the way a library lacking it
    // would. Installing again under the same name adds or replaces entries.
    if (entries[i] == nullptr)
      continue;
    library.symbols[kOciCallExports[i].name] = entries[i];
    library.ordinals[kOciCallExports[i].ordinal] = entries[i];
  }
}

void MemoryPlatform::InstallClientLibrary(const std::string& name, const CurrentCalls& calls) {
  void* entries[kCurrentCallCount] = {
      reinterpret_cast<void*>(calls.envCreate),    reinterpret_cast<void*>(calls.handleAlloc),
      reinterpret_cast<void*>(calls.handleFree),   reinterpret_cast<void*>(calls.logon),
      reinterpret_cast<void*>(calls.logoff),       reinterpret_cast<void*>(calls.stmtPrepare2),
      reinterpret_cast<void*>(calls.stmtRelease),  reinterpret_cast<void*>(calls.stmtExecute),
      reinterpret_cast<void*>(calls.defineByPos),  reinterpret_cast<void*>(calls.stmtFetch2),
      reinterpret_cast<void*>(calls.transCommit),  reinterpret_cast<void*>(calls.attrSet),
      reinterpret_cast<void*>(calls.attrGet),      reinterpret_cast<void*>(calls.errorGet),
      reinterpret_cast<void*>(calls.serverAttach), reinterpret_cast<void*>(calls.serverDetach),
      reinterpret_cast<void*>(calls.sessionBegin), reinterpret_cast<void*>(calls.sessionEnd)};
  Library& library = libraries[name];
  for (std::size_t i = 0; i < kCurrentCallCount; ++i) {
    // Registered by name only, without ordinals, so FindOrdinal finds nothing in these libraries.
    if (entries[i] != nullptr)
      library.symbols[kCurrentCallNames[i]] = entries[i];
  }
  if (calls.envNlsCreate != nullptr)
    library.symbols[kCurrentNlsCallName] = reinterpret_cast<void*>(calls.envNlsCreate);
}

// A handle is the address of the library's entry in `libraries`.
LibraryHandle MemoryPlatform::OpenLibrary(const char* name) {
  const auto found = libraries.find(name);
  if (found == libraries.end()) {
    // An unknown name makes the configured loaderError the message that LibraryError reports.
    lastLoaderError_ = loaderError;
    return nullptr;
  }
  ++openLibraries_;
  return &*found;
}

LibraryHandle MemoryPlatform::OpenLibraryBesideModule(const char* name) {
  // A name that is not there leaves the reason of the failure before.
  const auto found = libraries.find(moduleFolder + name);
  if (found == libraries.end())
    return nullptr;
  ++openLibraries_;
  return &*found;
}

void* MemoryPlatform::FindSymbol(LibraryHandle library, const char* name) {
  auto& entry = *static_cast<std::pair<const std::string, Library>*>(library);
  const auto found = entry.second.symbols.find(name);
  if (found == entry.second.symbols.end()) {
    // The message starts with the library's key in `libraries`.
    lastLoaderError_ = entry.first + ": undefined symbol: " + name;
    return nullptr;
  }
  return found->second;
}

void* MemoryPlatform::FindOrdinal(LibraryHandle library, unsigned ordinal) {
  auto& entry = *static_cast<std::pair<const std::string, Library>*>(library);
  const auto found = entry.second.ordinals.find(ordinal);
  if (found == entry.second.ordinals.end()) {
    lastLoaderError_ = "The specified procedure could not be found";
    return nullptr;
  }
  return found->second;
}

void MemoryPlatform::LibraryError(char* buffer, std::size_t size) {
  // Copies the last loader message; a size of 0 writes nothing.
  if (size > 0)
    CopyText(buffer, size, lastLoaderError_);
}

void MemoryPlatform::CloseLibrary(LibraryHandle library) {
  // Only the count changes and no entry is removed, so the handle's map entry remains in place
  // after closing.
  if (library != nullptr)
    --openLibraries_;
}

}  // namespace kestrin
