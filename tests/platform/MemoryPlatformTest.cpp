// The platforms tests run on: the in-memory one behaves as the real services
// do where the module can tell, and the fault injector fails exactly the call
// it is told to, with the error it is told to report.
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory/FaultInjectionPlatform.h"

namespace kestrin::test {
namespace {

TEST(MemoryPlatformTest, KeysAndValuesCompareWithoutCaseAndKeepTheirBytes) {
  MemoryPlatform p;
  EXPECT_EQ(p.OpenKey("Software\\Far\\Plugins\\Kestrin"), nullptr);
  RegistryKey key = p.CreateKey("Software\\Far\\Plugins\\Kestrin");
  ASSERT_NE(key, nullptr);
  const std::uint32_t one = 1;
  EXPECT_TRUE(p.SetValue(key, "AutoDisconnect", kRegDword, &one, sizeof one));
  p.CloseKey(key);
  EXPECT_NE(p.OpenKey("software\\far"), nullptr);  // the keys above were made too

  RegistryKey read = p.OpenKey("SOFTWARE\\FAR\\PLUGINS\\KESTRIN");
  ASSERT_NE(read, nullptr);
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  EXPECT_TRUE(p.QueryValue(read, "autodisconnect", &type, &value, &size));
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(value, 1u);
  char small[2];
  size = 1;
  EXPECT_FALSE(p.QueryValue(read, "AutoDisconnect", &type, small, &size));  // too large
  EXPECT_FALSE(p.SetValue(read, "User", kRegSz, "x", 2));  // opened for reading only
  p.CloseKey(read);
  EXPECT_EQ(p.OpenKeys(), 1);  // "software\\far", left open above
}

TEST(MemoryPlatformTest, ReportFilesAreMadeOnlyInADirectoryThatExists) {
  MemoryPlatform p;
  p.SetTempDirectory("/tmp/");
  char out[512];
  EXPECT_EQ(p.GetTempFileName("/tmp/VerUdor/", "KST", 0, out), 0u);
  EXPECT_TRUE(p.CreateDirectory("/tmp/VerUdor/"));
  EXPECT_FALSE(p.CreateDirectory("/tmp/VerUdor"));  // exists
  const std::uint32_t n = p.GetTempFileName("/tmp/VerUdor/", "KSTX", 0, out);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::string(out), "/tmp/VerUdor/KST0001.tmp");
  ASSERT_TRUE(p.ReportFile().Open(out));
  p.ReportFile().Write("a\nb");
  p.ReportFile().EndLine();
  EXPECT_TRUE(p.ReportFileOpen());
  p.ReportFile().Close();
  EXPECT_EQ(p.FileContent(out), "a\r\nb\r\n");
  EXPECT_NE(p.GetTempFileName("/tmp/VerUdor", "KST", 0, out), n);  // a name not in use
  EXPECT_EQ(p.FilesIn("/tmp/VerUdor").size(), 2u);
}

TEST(FaultInjectionPlatformTest, FailsTheNamedOccurrenceWithItsError) {
  MemoryPlatform memory;
  FaultInjectionPlatform p(memory);
  p.Fail(PlatformCall::CreateKey, 2, 5);
  p.Fail(PlatformCall::ReportOpen, 0, 13);  // every one
  RegistryKey first = p.CreateKey("A");
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(p.CreateKey("B"), nullptr);
  EXPECT_EQ(p.GetLastError(), 5u);
  RegistryKey third = p.CreateKey("C");
  EXPECT_NE(third, nullptr);
  p.CloseKey(first);
  p.CloseKey(third);
  EXPECT_FALSE(p.ReportFile().Open("/tmp/x"));
  EXPECT_FALSE(p.ReportFile().Open("/tmp/y"));
  EXPECT_EQ(p.GetLastError(), 13u);
  EXPECT_EQ(p.injected, 3);
  EXPECT_EQ(p.Count(PlatformCall::CreateKey), 3);
  char reason[64];
  EXPECT_EQ(p.OpenLibrary("OCIW32.dll"), nullptr);  // not injected: the target's own failure
  p.LibraryError(reason, sizeof reason);
  EXPECT_STREQ(reason, "no such library");
}

}  // namespace
}  // namespace kestrin::test
