// The folders the Windows platform looks in for a library given by its bare
// name: the system's own search, in its order, without the current
// directory or anything relative to it.
#include "platform/win32/LibraryFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::test {
namespace {

using Folders = std::vector<std::string>;

// Every folder the walk gives, as the candidate for an empty file name.
Folders LibrarySearchFolders(std::string_view program, std::string_view system,
                             std::string_view windows, std::string_view path) {
  kestrin::LibrarySearchFolders walk(program, system, windows, path);
  Folders folders;
  char candidate[64];
  while (walk.NextCandidate("", candidate, sizeof candidate))
    folders.emplace_back(candidate);
  return folders;
}

TEST(LibraryFoldersTest, TheSystemsOrderWithoutTheCurrentDirectory) {
  struct Case {
    const char* name;
    const char* path;
    Folders expected;  // after the program's, system and Windows folders
  };
  const Folders system = {"C:\\Far\\", "C:\\Windows\\system32\\", "C:\\Windows\\"};
  const Case cases[] = {
      {"no PATH", "", {}},
      {"absolute entries in order",
       "C:\\oracle\\instantclient_19_20;D:\\bin\\;\\\\server\\share\\oracle",
       {"C:\\oracle\\instantclient_19_20\\", "D:\\bin\\", "\\\\server\\share\\oracle\\"}},
      {"the current directory and folders under it are left out",
       ".;.\\bin;bin;C:bin;\\bin;..\\oracle;;C:\\ok",
       {"C:\\ok\\"}},
      {"quotes removed, repeats and the system's own folders left out",
       "\"C:\\Program Files\\Oracle\";c:\\windows\\System32\\;C:/far;C:\\Program Files\\Oracle\\",
       {"C:\\Program Files\\Oracle\\"}},
      {"forward slashes are separators too", "E:/client", {"E:/client\\"}},
  };
  for (const Case& c : cases) {
    Folders expected = system;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(LibrarySearchFolders("C:\\Far\\", "C:\\Windows\\system32", "C:\\Windows", c.path),
              expected)
        << c.name;
  }
}

TEST(LibraryFoldersTest, FoldersTheSystemCouldNotNameAreLeftOut) {
  EXPECT_EQ(LibrarySearchFolders("", "", "C:\\Windows", "relative;C:\\x"),
            (Folders{"C:\\Windows\\", "C:\\x\\"}));
}

TEST(LibraryFoldersTest, ACandidateThatDoesNotFitItsBufferIsPassedOver) {
  // With 20 bytes: 14 characters fit, 27 do not, 20 do not (no room for the
  // terminator), 19 fill the buffer exactly.
  kestrin::LibrarySearchFolders walk("C:\\Far", "C:\\Windows\\system32\\", "",
                                     "D:\\xxxxxxxxx;D:\\xxxxxxxx");
  char candidate[24];
  std::memset(candidate, '#', sizeof candidate);
  std::vector<std::string> given;
  while (walk.NextCandidate("oci.dll", candidate, 20))
    given.emplace_back(candidate);
  EXPECT_EQ(given, (Folders{"C:\\Far\\oci.dll", "D:\\xxxxxxxx\\oci.dll"}));
  for (std::size_t i = 20; i < sizeof candidate; ++i)
    EXPECT_EQ(candidate[i], '#') << "written past the buffer at " << i;
}

TEST(LibraryFoldersTest, WhatIsAbsolute) {
  for (const char* yes : {"C:\\", "c:/x", "\\\\server\\share", "//server/share"})
    EXPECT_TRUE(IsAbsoluteWindowsFolder(yes)) << yes;
  for (const char* no : {"", ".", "C:", "C:x", "\\x", "/x", "\\\\\\x", "1:\\x", "x\\y"})
    EXPECT_FALSE(IsAbsoluteWindowsFolder(no)) << no;
}

}  // namespace
}  // namespace kestrin::test
