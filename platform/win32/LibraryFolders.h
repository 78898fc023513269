// The folders in which the Windows platform looks for a client library given
// by its bare name: those of the system's own search, in its order, less the
// process's current directory. The system's search (LoadLibrary with a bare
// name) would also look in the current directory, where anyone who can put a
// file into the folder FAR was started in could plant a library; the module
// never loads from there, and never changes the process-wide search settings
// of its host to avoid it.
//
// Pure text work, so that it is built and tested on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The folders, each ending in a backslash, in order: the program's folder,
// the system folder, the Windows folder, then each folder on PATH (entries
// split at ';', surrounding quotes removed). Left out: empty values and
// entries, every folder that is not absolute (".", "bin", "C:bin", "\bin":
// they name folders under the current directory or drive), and every folder
// listed already (compared without regard to ASCII case or a trailing
// separator).
std::vector<std::string> LibrarySearchFolders(std::string_view programFolder,
                                              std::string_view systemFolder,
                                              std::string_view windowsFolder,
                                              std::string_view path);

// Whether `folder` is absolute on Windows: a drive letter, a colon and a
// separator ("C:\..."), or a UNC name ("\\server\share...").
bool IsAbsoluteWindowsFolder(std::string_view folder);

}  // namespace kestrin
