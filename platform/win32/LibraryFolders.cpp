#include "platform/win32/LibraryFolders.h"

namespace kestrin {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// A character as folders are compared: ASCII letters in lower case, '/' as
// '\'.
char Folded(char c) {
  if (c >= 'A' && c <= 'Z')
    return static_cast<char>(c - 'A' + 'a');
  return c == '/' ? '\\' : c;
}

// The folder without its trailing separators (a drive's root keeps its own).
std::string_view Trimmed(std::string_view folder) {
  while (folder.size() > 3 && IsSeparator(folder.back()))
    folder.remove_suffix(1);
  return folder;
}

}  // namespace

namespace library_folders {

std::string_view Unquoted(std::string_view folder) {
  if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
    folder.remove_prefix(1);
    folder.remove_suffix(1);
  }
  return folder;
}

bool SameFolder(std::string_view a, std::string_view b) {
  a = Trimmed(a);
  b = Trimmed(b);
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i]))
      return false;
  }
  return true;
}

}  // namespace library_folders

bool IsAbsoluteWindowsFolder(std::string_view folder) {
  const bool drive =
      folder.size() >= 3 &&
      ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
      folder[1] == ':' && IsSeparator(folder[2]);
  const bool unc = folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) &&
                   !IsSeparator(folder[2]);
  return drive || unc;
}

}  // namespace kestrin
