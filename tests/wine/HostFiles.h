// The Windows test hosts' files: the host's own folder, whole files read at
// once, and the client libraries put in the module's reach beside the host
// for a round or a scenario.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kestrin::wine {

// The folder of this program, ending in a backslash; set by the host at start.
extern std::string g_hostDir;

// The folder of this program, ending in a backslash; ".\" when it cannot be
// told.
std::string HostDir();

// Reads the whole file at `path` into `out`. Returns false, with `out`
// empty, when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& out);
bool ReadWholeFile(const std::wstring& path, std::string& out);

bool FileExists(const std::string& path);

// An exported function by name (or ordinal), as the type the caller knows it
// by; GetProcAddress gives every export one generic type.
template <typename Proc>
Proc Entry(HMODULE library, const char* name) {
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// What lies beside the host under the name OCIW32.dll.
enum class V7Library {
  None,
  Server,      // the simulated server's version-7 calls
  Incomplete,  // a library without oerhms
};

// A logon that cannot bind a client library, and what its box must say.
struct LibraryCase {
  std::string scenario{};
  V7Library v7 = V7Library::None;
  bool current = false;                // whether oci.dll lies beside the host
  std::string api{};                   // KESTRIN_OCI_API for the logon, empty for the default
  std::vector<std::string> named{};    // each in the box's error line exactly once
  std::vector<std::string> unnamed{};  // none of these in it
};

// The variable that names the call set the module must bind.
constexpr const char* kApiVariable = "KESTRIN_OCI_API";

// The client libraries loaded in this process, by name; empty when none is.
std::string LoadedLibraries();

// Puts the client libraries in the module's reach, beside the host where
// LoadLibrary looks first: OCIW32.dll as `v7` says, oci.dll when `current`.
// They are copies of the pass's files, which lie out of the module's reach.
// Checks and returns whether all is in place; a library still loaded cannot
// be taken away.
bool PlaceLibraries(V7Library v7, bool current);

}  // namespace kestrin::wine
