// Finds the Oracle client library, loads it through the platform's loader
// primitives and binds the module's call table from it. This is the module's
// one loader and its one failure policy:
//
// - Where to look depends on the system: on Windows OCIW32.dll, whose calls
//   are found by ordinal; elsewhere the library KESTRIN_OCI_LIBRARY names,
//   else libclntsh.so, whose calls are found by name.
// - A library that cannot be loaded, or that lacks a call, is closed again
//   and the table cleared; the failure is one line naming the library, the
//   missing call and the system's reason, and the next Bind tries afresh.
// - A library that bound stays loaded until Release. It is never unloaded by
//   a destructor, since the module's destructors may run while the system
//   unloads the module, where unloading another library is unsafe.
#pragma once

#include <cstddef>

#include "oracle/OciCalls.h"
#include "platform/Platform.h"

namespace kestrin {

// Where the client library is looked for and how its calls are found.
enum class LibrarySearch {
  Windows,  // OCIW32.dll; the calls by ordinal
  Posix,    // $KESTRIN_OCI_LIBRARY, else libclntsh.so; the calls by name
};

#if defined(_WIN32)
inline constexpr LibrarySearch kNativeLibrarySearch = LibrarySearch::Windows;
#else
inline constexpr LibrarySearch kNativeLibrarySearch = LibrarySearch::Posix;
#endif

// The environment variable that names the client library on POSIX systems.
inline constexpr const char* kOciLibraryVariable = "KESTRIN_OCI_LIBRARY";

class ClientLibrary {
 public:
  explicit ClientLibrary(Platform& platform, LibrarySearch search = kNativeLibrarySearch);
  // Leaves a loaded library loaded (see above).
  ~ClientLibrary() = default;

  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  // Loads the library, unless it is loaded already, and fills `calls` with
  // its calls. Returns true with `calls` complete. On failure returns false
  // with `calls` cleared and nothing left loaded, and writes the one-line
  // reason into `reason` (`capacity` bytes, terminated, cut to fit).
  bool Bind(OciCalls& calls, char* reason, std::size_t capacity);

  // Unloads the library. Calls bound from it must not be used afterwards;
  // the next Bind loads it anew. Does nothing when none is loaded.
  void Release();

  bool Loaded() const { return library_ != nullptr; }

 private:
  Platform& platform_;
  const LibrarySearch search_;
  LibraryHandle library_ = nullptr;
  OciCalls calls_{};
};

}  // namespace kestrin
