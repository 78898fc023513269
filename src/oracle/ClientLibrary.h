// Finds the Oracle client library, loads it through the platform's loader
// primitives and binds one of its two call sets. This is the module's one
// loader and its one failure policy:
//
// - Where to look depends on the system. On Windows: OCIW32.dll with the
//   version-7 calls by ordinal, then oci.dll with the current calls by name,
//   each where the system looks for it (never the current directory) and
//   then in the module's own folder.
//   Elsewhere: the library KESTRIN_OCI_LIBRARY names, else libclntsh.so, its
//   versioned names and $ORACLE_HOME/lib/libclntsh.so; in each, the
//   version-7 calls by name first, then the current calls.
// - KESTRIN_OCI_API (v7, current or auto, the default) keeps to one set.
// - A library that cannot be loaded is passed over; one that lacks a call of
//   every set tried is closed again. When nothing usable is found the table
//   stays clear and one line names what was tried and why each failed; the
//   next Bind looks afresh.
// - A library that bound stays loaded until Release. It is never unloaded by
//   a destructor, since the module's destructors may run while the system
//   unloads the module, where unloading another library is unsafe.
#pragma once

#include <cstddef>

#include "oracle/CurrentCalls.h"
#include "oracle/OciCalls.h"
#include "platform/Platform.h"

namespace kestrin {

// Where the client library is looked for and how its calls are found.
enum class LibrarySearch {
  Windows,  // OCIW32.dll by ordinal, then oci.dll by name
  Posix,    // $KESTRIN_OCI_LIBRARY or libclntsh.so and its kin, by name
};

#if defined(_WIN32)
inline constexpr LibrarySearch kNativeLibrarySearch = LibrarySearch::Windows;
#else
inline constexpr LibrarySearch kNativeLibrarySearch = LibrarySearch::Posix;
#endif

// The environment variables the search reads.
inline constexpr const char* kOciLibraryVariable = "KESTRIN_OCI_LIBRARY";
inline constexpr const char* kOciApiVariable = "KESTRIN_OCI_API";
inline constexpr const char* kOracleHomeVariable = "ORACLE_HOME";
// The client's language, territory and character set.
inline constexpr const char* kNlsLangVariable = "NLS_LANG";

// Which call set carries the module's operations.
enum class ClientApi {
  None,     // nothing bound
  V7,       // the version-7 calls
  Current,  // the current calls (OCI 8 and later)
};

// What Bind found: the set, and its table (the other stays clear).
struct BoundCalls {
  ClientApi api = ClientApi::None;
  OciCalls v7{};
  CurrentCalls current{};
};

class ClientLibrary {
 public:
  explicit ClientLibrary(Platform& platform, LibrarySearch search = kNativeLibrarySearch);
  // Leaves a loaded library loaded (see above).
  ~ClientLibrary() = default;

  ClientLibrary(const ClientLibrary&) = delete;
  ClientLibrary& operator=(const ClientLibrary&) = delete;

  // Loads a library, unless one is loaded already, and gives its calls.
  // Returns true with `calls` holding a complete table. On failure returns
  // false with `calls` cleared and nothing left loaded, and writes the
  // one-line reason into `reason` (`capacity` bytes, terminated, cut to fit).
  bool Bind(BoundCalls& calls, char* reason, std::size_t capacity);

  // The address of a call that a bound library may lack (by name); null when
  // it has none or no library is loaded.
  void* FindOptional(const char* name);

  // Unloads the library. Calls bound from it must not be used afterwards;
  // the next Bind loads one anew. Does nothing when none is loaded.
  void Release();

  bool Loaded() const { return library_ != nullptr; }

 private:
  struct Attempt;
  bool TryLibrary(const char* name, ClientApi wanted, Attempt& attempt);

  Platform& platform_;
  const LibrarySearch search_;
  LibraryHandle library_ = nullptr;
  BoundCalls calls_{};
};

}  // namespace kestrin
