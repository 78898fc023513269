#include "platform/win32/LibraryFolders.h"

#include <cstring>

#include "text/AsciiCase.h"

namespace kestrin {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The folder as it is compared: without a trailing separator (a drive's root
// keeps its own).
std::string_view WithoutTrailingSeparator(std::string_view folder) {
  while (folder.size() > 3 && IsSeparator(folder.back()))
    folder.remove_suffix(1);
  return folder;
}

// Whether two folders are the same to Windows: ASCII case, '/' against '\'
// and a trailing separator make no difference.
bool SameFolder(std::string_view a, std::string_view b) {
  a = WithoutTrailingSeparator(a);
  b = WithoutTrailingSeparator(b);
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsSeparator(a[i]) && IsSeparator(b[i]))
      continue;
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  }
  return true;
}

std::string_view Unquoted(std::string_view entry) {
  if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
    entry.remove_prefix(1);
    entry.remove_suffix(1);
  }
  return entry;
}

}  // namespace

bool IsAbsoluteWindowsFolder(std::string_view folder) {
  const bool drive =
      folder.size() >= 3 &&
      ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
      folder[1] == ':' && IsSeparator(folder[2]);
  const bool unc = folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) &&
                   !IsSeparator(folder[2]);
  return drive || unc;
}

LibrarySearchFolders::LibrarySearchFolders(std::string_view programFolder,
                                           std::string_view systemFolder,
                                           std::string_view windowsFolder, std::string_view path)
    : named_{programFolder, systemFolder, windowsFolder}, path_(path) {}

bool LibrarySearchFolders::Step(Position& at, std::string_view& entry) const {
  if (at.named < 3) {
    entry = Unquoted(named_[at.named++]);
    return true;
  }
  if (at.pathOffset >= path_.size())
    return false;
  std::string_view rest = path_;
  rest.remove_prefix(at.pathOffset);
  const std::size_t end = rest.find(';');
  entry = rest;
  if (end == std::string_view::npos) {
    at.pathOffset = path_.size();
  } else {
    entry.remove_suffix(rest.size() - end);
    at.pathOffset += end + 1;
  }
  entry = Unquoted(entry);
  return true;
}

bool LibrarySearchFolders::ListedBefore(std::string_view folder, Position end) const {
  // An equal entry earlier on was either given or itself a repeat of one
  // given before it: either way this one is a repeat.
  Position at;
  std::string_view earlier;
  while ((at.named < end.named || (at.named == 3 && at.pathOffset < end.pathOffset)) &&
         Step(at, earlier)) {
    if (SameFolder(earlier, folder))
      return true;
  }
  return false;
}

bool LibrarySearchFolders::NextCandidate(std::string_view file, char* out, std::size_t size) {
  std::string_view folder;
  for (Position at = next_; Step(next_, folder); at = next_) {
    if (!IsAbsoluteWindowsFolder(folder) || ListedBefore(folder, at))
      continue;
    const bool separator = IsSeparator(folder.back());
    const std::size_t length = folder.size() + (separator ? 0 : 1) + file.size();
    if (length >= size)
      continue;
    std::memcpy(out, folder.data(), folder.size());
    std::size_t n = folder.size();
    if (!separator)
      out[n++] = '\\';
    if (!file.empty())
      std::memcpy(out + n, file.data(), file.size());
    out[length] = '\0';
    return true;
  }
  return false;
}

}  // namespace kestrin
