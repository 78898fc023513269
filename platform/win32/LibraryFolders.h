// The folders in which the Windows platform looks for a client library given
// by its bare name: those of the system's own search, in its order, less the
// process's current directory. The system's search (LoadLibrary with a bare
// name) would also look in the current directory, where anyone who can put a
// file into the folder FAR was started in could plant a library; the module
// never loads from there, and never changes the process-wide search settings
// of its host to avoid it.
//
// Pure text work over the texts it is given, without allocating, so that it
// is built and tested on every system.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrin {

// Walks the folders in order: the program's folder, the system folder, the
// Windows folder, then each folder on PATH (entries split at ';', surrounding
// quotes removed). Left out: empty values and entries, every folder that is
// not absolute (".", "bin", "C:bin", "\bin": they name folders under the
// current directory or drive), and every folder listed already (compared
// without regard to ASCII case, '/' or '\', or a trailing separator). The
// texts must outlive the walk.
class LibrarySearchFolders {
 public:
  LibrarySearchFolders(std::string_view programFolder, std::string_view systemFolder,
                       std::string_view windowsFolder, std::string_view path);

  // Writes the next folder's candidate for `file` into `out` (`size` bytes):
  // the folder, a backslash unless it ends in a separator, then `file`,
  // terminated; returns true. Returns false once every folder has been
  // given. A folder whose candidate would not fit is passed over.
  bool NextCandidate(std::string_view file, char* out, std::size_t size);

 private:
  // Where a walk over the raw entries stands: which of the three named
  // folders, then how far into PATH.
  struct Position {
    int named = 0;
    std::size_t pathOffset = 0;
  };

  // The raw entry at `at` (quotes removed), and `at` moved past it; false
  // when no entry is left.
  bool Step(Position& at, std::string_view& entry) const;
  // Whether a raw entry before `end` names the same folder as `folder`.
  bool ListedBefore(std::string_view folder, Position end) const;

  std::string_view named_[3];
  std::string_view path_;
  Position next_;
};

// Whether `folder` is absolute on Windows: a drive letter, a colon and a
// separator ("C:\..."), or a UNC name ("\\server\share...").
bool IsAbsoluteWindowsFolder(std::string_view folder);

}  // namespace kestrin
