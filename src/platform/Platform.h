// The seam between the portable core and the operating system. Everything the
// module needs of the system goes through this one interface: the settings
// store (the registry of the current user), the local time, the temporary
// directory, unique report files, the last error code, the report's output
// stream, the environment and the primitives that load a shared library (the
// Oracle client library is found and bound by src/oracle, through these).
// There is one implementation per platform (win32, posix) and tests put in
// their own.
//
// Implementations own system resources and are never copied or moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrin {

// Registry value types as the settings store writes them.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

// An open registry key; null is "none".
using RegistryKey = void*;

// A loaded shared library; null is "none".
using LibraryHandle = void*;

struct LocalTime {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Milliseconds = 0;
};

// The report's output stream: a text-mode file. Every line feed written is
// stored as carriage return plus line feed, on every platform.
class OutputFile {
 public:
  OutputFile() = default;
  virtual ~OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating the file or cutting it to zero length.
  // Returns true when the stream is in its good state afterwards; on failure
  // nothing is open.
  virtual bool Open(const char* path) = 0;

  // Writes the text; line feeds become CR LF. Failures (a full disk) are not
  // reported: the text that could not be written is lost.
  virtual void Write(std::string_view text) = 0;

  // Writes one line end and flushes, so the line reaches the file now.
  virtual void EndLine() = 0;

  // Flushes and closes the stream; does nothing when nothing is open.
  virtual void Close() = 0;
};

class Platform {
 public:
  Platform() = default;
  virtual ~Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // --- Registry, in the current user's hive ---------------------------------

  // Opens the existing key `path` with query access. Returns the key, or null
  // when it does not exist or cannot be opened.
  virtual RegistryKey OpenKey(const char* path) = 0;

  // Opens the key `path` with write access, creating it and every missing key
  // above it. Returns the key, or null when that fails.
  virtual RegistryKey CreateKey(const char* path) = 0;

  // Copies the data of value `name` into `data`, whose size `*size` gives in
  // bytes, and reports its type. On success `*size` becomes the data's size.
  // Returns false when the value is missing or its data is larger than
  // `*size`; `data` may then have been written over (the Windows registry
  // leaves it undefined), so a caller puts its own value there.
  virtual bool QueryValue(RegistryKey key, const char* name, std::uint32_t* type, void* data,
                          std::uint32_t* size) = 0;

  // Stores value `name` with its type and `size` bytes of data. Returns false
  // when it could not be stored.
  virtual bool SetValue(RegistryKey key, const char* name, std::uint32_t type, const void* data,
                        std::uint32_t size) = 0;

  // Releases an open key. A key opened for writing has its values stored by
  // the time this returns.
  virtual void CloseKey(RegistryKey key) = 0;

  // --- Time, files, errors ---------------------------------------------------

  // The local time with milliseconds.
  virtual LocalTime GetLocalTime() = 0;

  // The character that separates directories in a path.
  virtual char PathSeparator() const = 0;

  // Writes the temporary directory, ending in the path separator, into
  // `buffer` of `size` bytes. Returns its length, or 0 on failure (the last
  // error says why); a directory that does not fit is a failure.
  virtual std::uint32_t GetTempPath(std::uint32_t size, char* buffer) = 0;

  // Creates the directory with default security (owner-only where the system
  // has the notion). Returns false when it was not created, for instance
  // because it exists.
  virtual bool CreateDirectory(const char* path) = 0;

  // With `unique` 0: picks a file name in `directory` made of `prefix` and a
  // number not yet in use, creates that file empty (for the user alone), and
  // writes its full name into `out` (512 bytes). Returns a non-zero number on
  // success, 0 on failure (the last error says why).
  virtual std::uint32_t GetTempFileName(const char* directory, const char* prefix,
                                        std::uint32_t unique, char* out) = 0;

  // The system's error code of the last failed operation above.
  virtual std::uint32_t GetLastError() = 0;

  // The report's output stream. One stream serves every command, one file at
  // a time.
  virtual OutputFile& ReportFile() = 0;

  // --- The environment -------------------------------------------------------

  // Copies the value of environment variable `name` into `buffer` of `size`
  // bytes, terminated, and returns its length without the terminator: 0 when
  // the variable is unset or empty. A result of `size` or more is the length
  // of a value that does not fit; nothing is copied then. In every case but a
  // copied value, `buffer` holds "" (when `size` > 0).
  virtual std::size_t GetEnvironment(const char* name, char* buffer, std::size_t size) = 0;

  // --- Shared libraries ---------------------------------------------------------
  //
  // The primitives a loader is built from. They report failures by result;
  // LibraryError then gives the system's reason. None of them may run while
  // the system is unloading the module (on Windows, under the loader lock).

  // Loads the shared library `name`: a bare file name, which the system looks
  // for in its usual places, or a path. Never from the process's current
  // directory: on Windows, whose own search would look there, the bare name
  // is looked for in the program's folder, the system folders and the
  // absolute folders on PATH, in the system's order, and the library's own
  // dependencies beside it and in those folders; the process-wide search
  // settings stay as the host set them. Returns its handle, or null when it
  // cannot be loaded.
  virtual LibraryHandle OpenLibrary(const char* name) = 0;

  // Loads the shared library `name` (a bare file name) from the folder that
  // holds the module's own file, its dependencies looked for beside it and
  // in the system's folders, never in the current directory. Returns null
  // when it cannot be loaded; when no file of that name lies there,
  // LibraryError still gives the reason of the failure before.
  virtual LibraryHandle OpenLibraryBesideModule(const char* name) = 0;

  // The address `library` exports under the symbol `name`, or null when it
  // exports none.
  virtual void* FindSymbol(LibraryHandle library, const char* name) = 0;

  // The address `library` exports under `ordinal`, or null when it exports
  // none. Only Windows has ordinals; elsewhere the result is always null.
  virtual void* FindOrdinal(LibraryHandle library, unsigned ordinal) = 0;

  // Writes the system's reason for the last failure of OpenLibrary,
  // FindSymbol or FindOrdinal into `buffer` (`size` bytes): one line,
  // terminated, cut to fit; "" when the system gave none.
  virtual void LibraryError(char* buffer, std::size_t size) = 0;

  // Unloads a library OpenLibrary returned; null is ignored. Addresses found
  // in it are invalid afterwards.
  virtual void CloseLibrary(LibraryHandle library) = 0;
};

// The platform the module was built for.
Platform& NativePlatform();

}  // namespace kestrin
