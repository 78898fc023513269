#include "platform/win32/Win32Platform.h"

#include <windows.h>
// The seam's operations share their names with the system's A/W macros.
#undef CreateDirectory
#undef GetTempPath
#undef GetTempFileName

#include <algorithm>
#include <string_view>

#include "platform/win32/LibraryFolders.h"
#include "text/TextWriter.h"

// The loader's flags of current systems (Windows 8, or 7 with its update
// KB2533623); older headers may lack them.
#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

namespace kestrin {

// --- The report stream --------------------------------------------------------

Win32OutputFile::~Win32OutputFile() {
  Close();
}

bool Win32OutputFile::Open(const char* path) {
  Close();
  HANDLE file = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  handle_ = file;
  Discard();
  return true;
}

std::size_t Win32OutputFile::WriteBytes(const char* data, std::size_t size) {
  DWORD written = 0;
  if (!::WriteFile(static_cast<HANDLE>(handle_), data, static_cast<DWORD>(size), &written, nullptr))
    return 0;
  return written;
}

void Win32OutputFile::Close() {
  if (handle_ == nullptr)
    return;
  Flush();
  ::CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

// --- The platform ---------------------------------------------------------------

Win32Platform::~Win32Platform() = default;

RegistryKey Win32Platform::OpenKey(const char* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

RegistryKey Win32Platform::CreateKey(const char* path) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

bool Win32Platform::QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                               std::uint32_t* size) {
  DWORD valueType = 0;
  DWORD valueSize = *size;
  if (::RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &valueType,
                         static_cast<BYTE*>(data), &valueSize) != ERROR_SUCCESS) {
    return false;
  }
  *type = valueType;
  *size = valueSize;
  return true;
}

bool Win32Platform::SetValue(RegistryKey key, const char* name, std::uint32_t type,
                             const void* data, std::uint32_t size) {
  return ::RegSetValueExA(static_cast<HKEY>(key), name, 0, type, static_cast<const BYTE*>(data),
                          size) == ERROR_SUCCESS;
}

void Win32Platform::CloseKey(RegistryKey key) {
  if (key)
    ::RegCloseKey(static_cast<HKEY>(key));
}

LocalTime Win32Platform::GetLocalTime() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  LocalTime t;
  t.Year = now.wYear;
  t.Month = now.wMonth;
  t.Day = now.wDay;
  t.Hour = now.wHour;
  t.Minute = now.wMinute;
  t.Second = now.wSecond;
  t.Milliseconds = now.wMilliseconds;
  return t;
}

std::uint32_t Win32Platform::GetTempPath(std::uint32_t size, char* buffer) {
  const DWORD length = ::GetTempPathA(size, buffer);
  // A result of at least `size` is the size the directory would need.
  if (length >= size) {
    if (size > 0)
      buffer[0] = '\0';
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return length;
}

bool Win32Platform::CreateDirectory(const char* path) {
  return ::CreateDirectoryA(path, nullptr) != 0;
}

std::uint32_t Win32Platform::GetTempFileName(const char* directory, const char* prefix,
                                             std::uint32_t unique, char* out) {
  // The service writes up to MAX_PATH characters; `out` holds 512.
  static_assert(MAX_PATH < 512);
  return ::GetTempFileNameA(directory, prefix, unique, out);
}

std::uint32_t Win32Platform::GetLastError() {
  return ::GetLastError();
}

std::size_t Win32Platform::GetEnvironment(const char* name, char* buffer, std::size_t size) {
  // The system takes at least one byte, and at most what a DWORD counts.
  char none[1];
  char* target = size > 0 ? buffer : none;
  const auto room = static_cast<DWORD>(std::clamp<std::size_t>(size, 1, 0x7FFFFFFF));
  // The length without the terminator when the value fits, else the size it
  // would need, terminator included: either way the contract's result.
  const DWORD length = ::GetEnvironmentVariableA(name, target, room);
  if (length == 0 || length >= room)
    target[0] = '\0';
  return length;
}

// --- Shared libraries -------------------------------------------------------------

namespace {

// A path of the size the system's A calls take.
using PathText = char[MAX_PATH + 1];

// A folder the system names, ending in a backslash, in `folder`; "" when it
// has none.
template <typename Query>
std::string_view SystemFolder(Query query, PathText& folder) {
  folder[0] = '\0';
  const UINT length = query(folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::string_view() : std::string_view(folder, length);
}

// The folder of the file a module was loaded from, ending in a backslash, in
// `folder`; "" when it is not known.
std::string_view ModuleFolder(HMODULE module, PathText& folder) {
  folder[0] = '\0';
  const DWORD length = ::GetModuleFileNameA(module, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return {};
  const std::string_view path(folder, length);
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string_view() : std::string_view(folder, slash + 1);
}

// Joins a folder and a file name into `path`, with a separator between them
// where the folder has none. False, with `path` empty, when they do not fit.
bool JoinPath(std::string_view folder, std::string_view name, PathText& path) {
  path[0] = '\0';
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::size_t length = folder.size() + (separated ? 0 : 1) + name.size();
  if (folder.empty() || length > MAX_PATH)
    return false;
  char* end = std::copy(folder.begin(), folder.end(), path);
  if (!separated)
    *end++ = '\\';
  end = std::copy(name.begin(), name.end(), end);
  *end = '\0';
  return true;
}

// An object of the module's own, whose address names the module.
const char kModuleAnchor = 0;

bool IsFile(const char* path) {
  const DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

LibraryHandle Win32Platform::LoadFromPath(const char* path) {
  // No box from the system for a library that is missing or damaged: the
  // caller says so in its own words.
  const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = ::LoadLibraryExA(
      path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // A system without those flags refuses them: its dependencies are then
  // looked for from the library's folder on.
  if (library == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER)
    library = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr)
    libraryError_ = ::GetLastError();
  ::SetErrorMode(oldMode);
  return library;
}

LibraryHandle Win32Platform::OpenLibrary(const char* name) {
  const std::string_view given(name);
  if (given.find_first_of("\\/:") != std::string_view::npos)
    return LoadFromPath(name);

  // The system's search for a bare name, without the current directory. PATH
  // is at most 32767 characters; one that does not fit is not searched.
  static char path[32768];
  path[0] = '\0';
  const DWORD pathLength = ::GetEnvironmentVariableA("PATH", path, sizeof path);
  const std::string_view pathText = pathLength > 0 && pathLength < sizeof path
                                        ? std::string_view(path, pathLength)
                                        : std::string_view();
  PathText program;
  PathText system;
  PathText windows;
  DWORD firstFailure = 0;  // of a library found that would not load
  LibraryHandle found = nullptr;
  ForEachLibraryFolder(
      ModuleFolder(nullptr, program), SystemFolder(::GetSystemDirectoryA, system),
      SystemFolder(::GetWindowsDirectoryA, windows), pathText, [&](std::string_view folder) {
        PathText candidate;
        if (found != nullptr || !JoinPath(folder, given, candidate) || !IsFile(candidate))
          return;
        found = LoadFromPath(candidate);
        if (found == nullptr && firstFailure == 0)
          firstFailure = libraryError_;
      });
  if (found != nullptr)
    return found;
  libraryError_ = firstFailure != 0 ? firstFailure : ERROR_MOD_NOT_FOUND;
  return nullptr;
}

LibraryHandle Win32Platform::OpenLibraryBesideModule(const char* name) {
  // The module is the file this code was linked into.
  HMODULE self = nullptr;
  if (!::GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          &kModuleAnchor, &self)) {
    return nullptr;
  }
  PathText folder;
  PathText candidate;
  if (!JoinPath(ModuleFolder(self, folder), name, candidate) || !IsFile(candidate))
    return nullptr;
  return LoadFromPath(candidate);
}

void* Win32Platform::FindSymbol(LibraryHandle library, const char* name) {
  FARPROC entry = ::GetProcAddress(static_cast<HMODULE>(library), name);
  if (entry == nullptr)
    libraryError_ = ::GetLastError();
  return reinterpret_cast<void*>(entry);
}

void* Win32Platform::FindOrdinal(LibraryHandle library, unsigned ordinal) {
  // An ordinal is 16 bits; a larger number would be read as a name's address.
  if (ordinal == 0 || ordinal > 0xFFFF) {
    libraryError_ = ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  FARPROC entry =
      ::GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(static_cast<WORD>(ordinal)));
  if (entry == nullptr)
    libraryError_ = ::GetLastError();
  return reinterpret_cast<void*>(entry);
}

void Win32Platform::LibraryError(char* buffer, std::size_t size) {
  if (size == 0)
    return;
  TextWriter line(buffer, size);
  char text[256] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, libraryError_, 0, text, sizeof text, nullptr);
  if (n > 0 && n < sizeof text) {
    // The system's text ends in a line end and a full stop; the reason is
    // one line within a sentence.
    std::string_view message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
      message.remove_suffix(1);
    }
    for (char c : message)
      line.AppendChar(c == '\n' || c == '\r' ? ' ' : c);
  } else {
    line.AppendFormattedInteger("system error %u", libraryError_);
  }
  line.AppendNul();
}

void Win32Platform::CloseLibrary(LibraryHandle library) {
  if (library != nullptr)
    ::FreeLibrary(static_cast<HMODULE>(library));
}

Platform& NativePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace kestrin
