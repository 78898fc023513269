/*
 * Finds the host's own folder, reads files whole, reports which client libraries are loaded, and
 * stages copies of the client libraries beside the host. PlaceLibraries builds every path on
 * g_hostDir, so g_hostDir must hold the folder before it runs. PlaceLibraries reports its outcome
 * through Check.
 */
#include "HostFiles.h"

#include <cstddef>
#include <cstdio>

#include "HostChecks.h"

namespace kestrin::wine {

std::string g_hostDir;

std::string HostDir() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  const std::size_t slash = dir.find_last_of("\\/");
  // Keeps everything up to and including the last slash or backslash, so C:\t\host.exe gives
  // C:\t\.
  return slash == std::string::npos ? std::string(".\\") : dir.substr(0, slash + 1);
}

namespace {

// Reads what is left of `f` into `out` and closes it; false when `f` is null.
bool ReadAndClose(std::FILE* f, std::string& out) {
  out.clear();
  if (f == nullptr)
    return false;
  char block[4096];
  std::size_t n = 0;
  // Reads 4096-byte blocks until fread returns 0, which covers both end of file and a read error.
  while ((n = std::fread(block, 1, sizeof block, f)) > 0)
    out.append(block, n);
  std::fclose(f);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
  return ReadAndClose(std::fopen(path.c_str(), "rb"), out);
}

bool ReadWholeFile(const std::wstring& path, std::string& out) {
  return ReadAndClose(_wfopen(path.c_str(), L"rb"), out);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string LoadedLibraries() {
  std::string out;
  for (const char* name : {"OCIW32.dll", "oci.dll"}) {
    if (GetModuleHandleA(name) != nullptr)
      out += (out.empty() ? "" : ", ") + std::string(name);
  }
  return out;
}

bool PlaceLibraries(V7Library v7, bool current) {
  const std::string v7Path = g_hostDir + "OCIW32.dll";
  const std::string currentPath = g_hostDir + "oci.dll";
  const auto take = [](const std::string& path) {
    // A file that is not there counts as taken away; one that DeleteFileA cannot remove fails the
    // placement.
    return !FileExists(path) || DeleteFileA(path.c_str()) != 0;
  };
  const auto put = [](const std::string& from, const std::string& to) {
    // The TRUE argument makes CopyFileA refuse to overwrite, which is why both targets are taken
    // away before anything is put.
    return CopyFileA(from.c_str(), to.c_str(), TRUE) != 0;
  };
  // Once ok is false the later copies are skipped, but inReach is still built so the check's line
  // names what was asked for. Server with current reads "OCIW32.dll and oci.dll".
  bool ok = take(v7Path) && take(currentPath);
  std::string inReach;
  if (v7 == V7Library::Server) {
    ok = ok && put(g_hostDir + "v7\\OCIW32.dll", v7Path);
    inReach = "OCIW32.dll";
  } else if (v7 == V7Library::Incomplete) {
    ok = ok && put(g_hostDir + "OCIW32-incomplete.dll", v7Path);
    inReach = "OCIW32.dll without oerhms";
  }
  if (current) {
    ok = ok && put(g_hostDir + "current\\oci.dll", currentPath);
    inReach += (inReach.empty() ? "" : " and ") + std::string("oci.dll");
  }
  return Check(ok, "in the module's reach: " + (inReach.empty() ? "no client library" : inReach));
}

}  // namespace kestrin::wine
