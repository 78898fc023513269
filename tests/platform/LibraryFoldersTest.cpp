// The folders the Windows platform looks in for a library given by its bare
// name: the system's own search, in its order, without the current
// directory or anything relative to it.
#include "platform/win32/LibraryFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin::test {
namespace {

using Folders = std::vector<std::string>;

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

TEST(LibraryFoldersTest, WhatIsAbsolute) {
  for (const char* yes : {"C:\\", "c:/x", "\\\\server\\share", "//server/share"})
    EXPECT_TRUE(IsAbsoluteWindowsFolder(yes)) << yes;
  for (const char* no : {"", ".", "C:", "C:x", "\\x", "/x", "\\\\\\x", "1:\\x", "x\\y"})
    EXPECT_FALSE(IsAbsoluteWindowsFolder(no)) << no;
}

}  // namespace
}  // namespace kestrin::test
