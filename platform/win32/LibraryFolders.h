// The folders in which the Windows platform looks for a client library given
// by its bare name: those of the system's own search, in its order, less the
// process's current directory. The system's search (LoadLibrary with a bare
// name) would also look in the current directory, where anyone who can put a
// file into the folder FAR was started in could plant a library; the module
// never loads from there, and never changes the process-wide search settings
// of its host to avoid it.
//
// Pure text work, so that it is built and tested on every system. The module
// walks the folders without allocating (no C++ string machinery in the DLL);
// LibrarySearchFolders lists them for the tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

namespace library_folders {

// An entry without the quotes around it, if it has them.
std::string_view Unquoted(std::string_view folder);

// Whether two absolute folders are the same, compared without regard to
// ASCII case, a trailing separator or which separator is used.
bool SameFolder(std::string_view a, std::string_view b);

}  // namespace library_folders

// Whether `folder` is absolute on Windows: a drive letter, a colon and a
// separator ("C:\..."), or a UNC name ("\\server\share...").
bool IsAbsoluteWindowsFolder(std::string_view folder);

// Calls `visit(folder)` for each folder, in order: the program's folder, the
// system folder, the Windows folder, then each folder on PATH (entries split
// at ';', surrounding quotes removed). Left out: empty values and entries,
// every folder that is not absolute (".", "bin", "C:bin", "\bin": they name
// folders under the current directory or drive), and every folder listed
// already (compared without regard to ASCII case or a trailing separator).
// A folder is passed as given: it may lack its trailing separator. Nothing
// is allocated.
template <typename Visit>
void ForEachLibraryFolder(std::string_view programFolder, std::string_view systemFolder,
                          std::string_view windowsFolder, std::string_view path, Visit&& visit) {
  // Every entry in order, until `each` returns false.
  const auto walk = [&](auto&& each) {
    if (!each(programFolder) || !each(systemFolder) || !each(windowsFolder))
      return;
    std::string_view rest = path;
    while (!rest.empty()) {
      // Split without substr, whose range check would bring in the C++
      // library's exceptions.
      const std::size_t end = rest.find(';');
      if (!each(std::string_view(rest.data(), end == std::string_view::npos ? rest.size() : end)))
        return;
      if (end == std::string_view::npos)
        rest = {};
      else
        rest.remove_prefix(end + 1);
    }
  };
  std::size_t index = 0;
  walk([&](std::string_view entry) {
    const std::size_t at = index++;
    const std::string_view folder = library_folders::Unquoted(entry);
    if (!IsAbsoluteWindowsFolder(folder))
      return true;
    bool listed = false;
    std::size_t earlier = 0;
    walk([&](std::string_view other) {
      if (earlier++ >= at)
        return false;
      const std::string_view before = library_folders::Unquoted(other);
      listed = IsAbsoluteWindowsFolder(before) && library_folders::SameFolder(before, folder);
      return !listed;
    });
    if (!listed)
      visit(folder);
    return true;
  });
}

// The folders of ForEachLibraryFolder, each ending in a backslash.
inline std::vector<std::string> LibrarySearchFolders(std::string_view programFolder,
                                                     std::string_view systemFolder,
                                                     std::string_view windowsFolder,
                                                     std::string_view path) {
  std::vector<std::string> folders;
  ForEachLibraryFolder(programFolder, systemFolder, windowsFolder, path,
                       [&](std::string_view folder) {
                         std::string entry(folder);
                         if (entry.back() != '\\' && entry.back() != '/')
                           entry += '\\';
                         folders.push_back(entry);
                       });
  return folders;
}

}  // namespace kestrin
