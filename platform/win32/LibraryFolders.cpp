#include "platform/win32/LibraryFolders.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace kestrin {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The folder as it is compared: without a trailing separator, ASCII letters
// in lower case, '/' as '\'.
std::string Key(std::string_view folder) {
  while (folder.size() > 3 && IsSeparator(folder.back()))
    folder.remove_suffix(1);
  std::string key(folder);
  ToLowerAscii(key);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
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

std::vector<std::string> LibrarySearchFolders(std::string_view programFolder,
                                              std::string_view systemFolder,
                                              std::string_view windowsFolder,
                                              std::string_view path) {
  std::vector<std::string> folders;
  std::vector<std::string> keys;
  const auto add = [&](std::string_view folder) {
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
      folder = folder.substr(1, folder.size() - 2);
    if (!IsAbsoluteWindowsFolder(folder))
      return;
    std::string key = Key(folder);
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
      return;
    std::string entry(folder);
    if (!IsSeparator(entry.back()))
      entry += '\\';
    folders.push_back(std::move(entry));
    keys.push_back(std::move(key));
  };
  add(programFolder);
  add(systemFolder);
  add(windowsFolder);
  while (!path.empty()) {
    const std::size_t end = path.find(';');
    add(path.substr(0, end));
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return folders;
}

}  // namespace kestrin
