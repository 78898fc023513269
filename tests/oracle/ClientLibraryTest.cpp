#include "oracle/ClientLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fakes/FakeCurrentOci.h"
#include "fakes/FakeOci.h"
#include "oracle/Session.h"
#include "platform/posix/PosixPlatform.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

using Log = std::vector<std::string>;

Log Then(Log first, const Log& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

std::string Bind(ClientLibrary& library, BoundCalls& calls, bool expected = false) {
  char reason[512] = "unchanged";
  EXPECT_EQ(library.Bind(calls, reason, sizeof reason), expected);
  return expected ? std::string() : std::string(reason);
}

bool SameTable(const OciCalls& a, const OciCalls& b) {
  return a.olog == b.olog && a.oopen == b.oopen && a.oparse == b.oparse && a.oexec == b.oexec &&
         a.odefin == b.odefin && a.ofetch == b.ofetch && a.ocom == b.ocom && a.oclose == b.oclose &&
         a.ologof == b.ologof && a.oerhms == b.oerhms;
}

class ClientLibraryTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  FakeOci oci;
};

// Windows binds OCIW32.dll by ordinal; POSIX binds libclntsh.so, or the
// library KESTRIN_OCI_LIBRARY names, by name. Either way the table is the
// library's own calls.
TEST_F(ClientLibraryTest, EachSystemFindsItsLibraryAndItsCallsItsOwnWay) {
  platform.InstallClientLibrary("OCIW32.dll", oci.Calls());
  platform.InstallClientLibrary("libclntsh.so", oci.Calls());
  platform.InstallClientLibrary("/opt/oracle/libclntsh.so.19.1", oci.Calls());
  const Log ordinals = {"open OCIW32.dll", "ordinal 21", "ordinal 26", "ordinal 28",
                        "ordinal 15",      "ordinal 10", "ordinal 19", "ordinal 8",
                        "ordinal 6",       "ordinal 22", "ordinal 13"};
  const Log names = {"symbol olog",   "symbol oopen",  "symbol oparse", "symbol oexec",
                     "symbol odefin", "symbol ofetch", "symbol ocom",   "symbol oclose",
                     "symbol ologof", "symbol oerhms"};
  struct Case {
    LibrarySearch search;
    const char* variable;  // KESTRIN_OCI_LIBRARY, or null
    Log expected;
  };
  const Case cases[] = {
      {LibrarySearch::Windows, "/ignored/on/windows.so", ordinals},
      {LibrarySearch::Posix, nullptr, Then({"open libclntsh.so"}, names)},
      {LibrarySearch::Posix, "/opt/oracle/libclntsh.so.19.1",
       Then({"open /opt/oracle/libclntsh.so.19.1"}, names)},
  };
  for (const Case& c : cases) {
    platform.loaderLog.clear();
    platform.environment.clear();
    if (c.variable)
      platform.environment[kOciLibraryVariable] = c.variable;
    ClientLibrary library(platform, c.search);
    BoundCalls calls{};
    Bind(library, calls, true);
    EXPECT_EQ(calls.api, ClientApi::V7);
    EXPECT_TRUE(SameTable(calls.v7, oci.Calls()));
    EXPECT_EQ(platform.loaderLog, c.expected);
    library.Release();
  }
  EXPECT_EQ(platform.openLibraries, 0);
}

// A library that lacks a call is let go on every system, with the table
// cleared, and its one line names the library, the call and the reason; the
// next Bind looks again and takes the library found by then.
TEST_F(ClientLibraryTest, AnIncompleteLibraryIsClosedAndTriedAgainOnTheNextBind) {
  struct Case {
    LibrarySearch search;
    const char* library;
    const char* missing;
    std::string reason;
  };
  const Case cases[] = {
      {LibrarySearch::Windows, "OCIW32.dll", "olog",
       "The Oracle client library OCIW32.dll has no call olog (ordinal 21): The specified "
       "procedure could not be found"},
      {LibrarySearch::Windows, "OCIW32.dll", "oerhms",
       "The Oracle client library OCIW32.dll has no call oerhms (ordinal 13): The specified "
       "procedure could not be found"},
      // The system's reason repeats the library's name; the line says it once.
      {LibrarySearch::Posix, "libclntsh.so", "ocom",
       "The Oracle client library libclntsh.so has no call ocom: undefined symbol: ocom"},
  };
  platform.environment[kOciApiVariable] = "V7";
  platform.environment[kOciLibraryVariable] = "libclntsh.so";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    platform.InstallClientLibrary(c.library, oci.Calls());
    platform.libraries[c.library].symbols.erase(c.missing);
    for (const auto& e : kOciCallExports) {
      if (std::string(e.name) == c.missing)
        platform.libraries[c.library].ordinals.erase(e.ordinal);
    }
    ClientLibrary library(platform, c.search);
    BoundCalls calls;
    calls.v7 = oci.Calls();
    EXPECT_EQ(Bind(library, calls), c.reason);
    EXPECT_EQ(calls.api, ClientApi::None);
    EXPECT_TRUE(SameTable(calls.v7, OciCalls{}));
    EXPECT_FALSE(library.Loaded());
    EXPECT_EQ(platform.openLibraries, 0);
    EXPECT_EQ(platform.loaderLog.back(), std::string("close ") + c.library);

    platform.InstallClientLibrary(c.library, oci.Calls());
    Bind(library, calls, true);
    EXPECT_TRUE(SameTable(calls.v7, oci.Calls()));
    library.Release();
  }
}

TEST_F(ClientLibraryTest, AMissingLibraryIsNamedWithTheSystemsReasonAndLookedForAgain) {
  platform.loaderError = "libclntsh.so: cannot open shared object file: No such file or directory";
  platform.environment[kOciLibraryVariable] = "libclntsh.so";
  ClientLibrary library(platform, LibrarySearch::Posix);
  BoundCalls calls{};
  EXPECT_EQ(Bind(library, calls),
            "Cannot load the Oracle client library libclntsh.so: cannot open shared object file: "
            "No such file or directory");
  platform.loaderError = "";
  EXPECT_EQ(Bind(library, calls),
            "Cannot load the Oracle client library libclntsh.so: no reason given by the system");
  EXPECT_EQ(platform.openAttempts, 2);
  EXPECT_EQ(platform.openLibraries, 0);
}

// Whatever the name's length, the line stays within the caller's buffer.
TEST_F(ClientLibraryTest, TheReasonIsCutToTheBuffer) {
  platform.environment[kOciLibraryVariable] = "/" + std::string(490, 'x') + "/libclntsh.so";
  ClientLibrary library(platform, LibrarySearch::Posix);
  BoundCalls calls{};
  char reason[64];
  std::memset(reason, '#', sizeof reason);
  EXPECT_FALSE(library.Bind(calls, reason, sizeof reason));
  EXPECT_EQ(std::string(reason),
            std::string("Cannot load the Oracle client library /") + std::string(63 - 39, 'x'));
}

// A name too long to pass on is refused, not replaced by the default name.
TEST_F(ClientLibraryTest, ANameTooLongIsRefusedNotReplaced) {
  platform.InstallClientLibrary("libclntsh.so", oci.Calls());
  platform.environment[kOciLibraryVariable] = "/" + std::string(511, 'x');
  ClientLibrary library(platform, LibrarySearch::Posix);
  BoundCalls calls{};
  EXPECT_EQ(Bind(library, calls),
            "The Oracle client library's name in KESTRIN_OCI_LIBRARY is longer than 511 "
            "characters");
  EXPECT_EQ(platform.openAttempts, 0);
}

// A bound library stays loaded: later binds reuse it, and only Release, never
// the destructor, unloads it.
TEST_F(ClientLibraryTest, ABoundLibraryIsLoadedOnceAndUnloadedOnlyByRelease) {
  platform.InstallClientLibrary("libclntsh.so", oci.Calls());
  {
    ClientLibrary library(platform, LibrarySearch::Posix);
    BoundCalls calls{};
    Bind(library, calls, true);
    Bind(library, calls, true);
    EXPECT_EQ(platform.openAttempts, 1);
    library.Release();
    EXPECT_EQ(platform.openLibraries, 0);
    Bind(library, calls, true);
    EXPECT_EQ(platform.openAttempts, 2);
  }
  EXPECT_EQ(platform.openLibraries, 1);
  platform.libraries.clear();
}

// Which set each library offers decides, the version-7 set first unless
// KESTRIN_OCI_API says otherwise; Windows looks for the current set in
// oci.dll only after OCIW32.dll failed.
TEST_F(ClientLibraryTest, TheVersion7SetComesFirstAndTheCurrentSetCarriesOn) {
  FakeCurrentOci current;
  struct Case {
    const char* name;
    LibrarySearch search;
    const char* api;      // KESTRIN_OCI_API, or null
    bool v7Library;       // OCIW32.dll / libv7.so with the version-7 calls
    bool currentLibrary;  // oci.dll / libv7.so with the current calls too
    ClientApi expected;
    const char* opened;
  };
  const Case cases[] = {
      {"WindowsBoth", LibrarySearch::Windows, nullptr, true, true, ClientApi::V7, "OCIW32.dll"},
      {"WindowsCurrentOnly", LibrarySearch::Windows, nullptr, false, true, ClientApi::Current,
       "oci.dll"},
      {"WindowsForcedCurrent", LibrarySearch::Windows, "current", true, true, ClientApi::Current,
       "oci.dll"},
      {"WindowsAutoSpelledOut", LibrarySearch::Windows, "Auto", true, true, ClientApi::V7,
       "OCIW32.dll"},
      {"PosixBoth", LibrarySearch::Posix, nullptr, true, true, ClientApi::V7, "libclntsh.so"},
      {"PosixCurrentOnly", LibrarySearch::Posix, nullptr, false, true, ClientApi::Current,
       "libclntsh.so"},
      {"PosixForcedCurrent", LibrarySearch::Posix, "current", true, true, ClientApi::Current,
       "libclntsh.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.libraries.clear();
    platform.loaderLog.clear();
    platform.environment.clear();
    if (c.api)
      platform.environment[kOciApiVariable] = c.api;
    const bool windows = c.search == LibrarySearch::Windows;
    if (c.v7Library)
      platform.InstallClientLibrary(windows ? "OCIW32.dll" : "libclntsh.so", oci.Calls());
    if (c.currentLibrary)
      platform.InstallClientLibrary(windows ? "oci.dll" : "libclntsh.so", current.Calls());
    ClientLibrary library(platform, c.search);
    BoundCalls calls{};
    Bind(library, calls, true);
    EXPECT_EQ(calls.api, c.expected);
    if (c.expected == ClientApi::Current) {
      EXPECT_EQ(calls.current.stmtPrepare2, current.Calls().stmtPrepare2);
      EXPECT_TRUE(IsComplete(calls.current));
      EXPECT_TRUE(SameTable(calls.v7, OciCalls{}));
    }
    EXPECT_EQ(platform.loaderLog.back().rfind("close", 0), std::string::npos);
    EXPECT_NE(std::find(platform.loaderLog.begin(), platform.loaderLog.end(),
                        std::string("open ") + c.opened),
              platform.loaderLog.end());
    library.Release();
    EXPECT_EQ(platform.openLibraries, 0);
  }
}

// When nothing is usable, the one line lists every library tried with its
// failure: same reasons shared, libraries without the calls named, all
// within the box's line.
TEST_F(ClientLibraryTest, NothingUsableIsOneLineOfEveryLibraryTried) {
  FakeCurrentOci current;
  platform.InstallClientLibrary("OCIW32.dll", oci.Calls());
  platform.libraries["OCIW32.dll"].ordinals.erase(13);
  {
    ClientLibrary library(platform, LibrarySearch::Windows);
    BoundCalls calls{};
    EXPECT_EQ(Bind(library, calls),
              "No usable Oracle client library: OCIW32.dll has no call oerhms (ordinal 13); "
              "oci.dll cannot be loaded (no such library)");
  }
  platform.InstallClientLibrary("libclntsh.so.19.1", current.Calls());
  platform.libraries["libclntsh.so.19.1"].symbols.erase("OCIStmtFetch2");
  platform.environment[kOracleHomeVariable] = "/u01/app/oracle/" + std::string(400, 'h');
  ClientLibrary library(platform, LibrarySearch::Posix);
  BoundCalls calls{};
  char reason[512];
  EXPECT_FALSE(library.Bind(calls, reason, sizeof reason));
  const std::string line = reason;
  EXPECT_EQ(
      line.rfind("No usable Oracle client library: libclntsh.so, libclntsh.so.23.1, "
                 "libclntsh.so.21.1 cannot be loaded (no such library); libclntsh.so.19.1 "
                 "has neither the version-7 call olog nor the current call OCIStmtFetch2; "
                 "libclntsh.so.18.1, libclntsh.so.12.1, libclntsh.so.11.1, /u01/app/oracle/hhh",
                 0),
      0u)
      << line;
  EXPECT_EQ(line.size(), 511u);
  EXPECT_EQ(platform.openLibraries, 0);
  EXPECT_EQ(platform.loaderLog.back(),
            "open-failed /u01/app/oracle/" + std::string(400, 'h') + "/lib/libclntsh.so");
}

TEST_F(ClientLibraryTest, AnUnknownCallSetIsRefused) {
  platform.InstallClientLibrary("OCIW32.dll", oci.Calls());
  platform.environment[kOciApiVariable] = "oci8";
  ClientLibrary library(platform, LibrarySearch::Windows);
  BoundCalls calls{};
  EXPECT_EQ(Bind(library, calls), "KESTRIN_OCI_API must be v7, current or auto");
  EXPECT_EQ(platform.openAttempts, 0);
}

// Through the module: the logon box shows the loader's line, each logon tries
// again, and the host's ExitFAR (not the dialog's disconnect) unloads the
// library after the session is logged off.
TEST(ClientLibraryModuleTest, TheLogonBoxNamesTheLibraryAndExitFarUnloadsIt) {
  TestModule t;  // binds through the platform
  FakeOci oci;
  t.platform.loaderError = "not found";
  SetText(t.State().User, "scott");
  SetText(t.State().ConnectString, "scott/tiger");
  EXPECT_FALSE(EnsureSession(*t.module));
  const auto box = t.host.Boxes().back();
  EXPECT_EQ(box.items[2], t.host.Msg(Msg::LogonErrorHeader) + "scott");
  // Every name tried, each failure said once.
  EXPECT_EQ(box.items[3],
            "No usable Oracle client library: libclntsh.so, libclntsh.so.23.1, libclntsh.so.21.1, "
            "libclntsh.so.19.1, libclntsh.so.18.1, libclntsh.so.12.1, libclntsh.so.11.1 cannot be "
            "loaded (not found)");

  t.platform.InstallClientLibrary("libclntsh.so", oci.Calls());
  EXPECT_TRUE(EnsureSession(*t.module));
  EXPECT_EQ(t.platform.openAttempts, 7 + 1);  // every name the first time, the first one now
  t.module->ExitFAR();                        // the disconnect
  EXPECT_EQ(t.platform.openLibraries, 1);
  EXPECT_TRUE(EnsureSession(*t.module));
  oci.log.clear();
  t.module->Shutdown();
  EXPECT_EQ(oci.Names(), (std::vector<std::string>{"oclose", "ologof"}));
  EXPECT_EQ(t.platform.openLibraries, 0);
  EXPECT_EQ(t.platform.loaderLog.back(), "close libclntsh.so");
}

// The real POSIX loader: the system's reason, and the library's path once.
class PosixLoaderTest : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv(kOciLibraryVariable); }
  std::string Reason(const char* path) {
    ::setenv(kOciLibraryVariable, path, 1);
    PosixPlatform platform;
    ClientLibrary library(platform, LibrarySearch::Posix);
    BoundCalls calls{};
    return Bind(library, calls);
  }
};

TEST_F(PosixLoaderTest, NamesTheLibraryOnceAndTheSystemsReason) {
  const std::string path = "/nonexistent/libclntsh.so";
  const std::string reason = Reason(path.c_str());
  EXPECT_EQ(reason.find(path), reason.rfind(path)) << reason;
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
}

TEST_F(PosixLoaderTest, NamesTheFirstMissingCall) {
  // The module itself is a loadable library without any of the ten calls.
  const std::string reason = Reason(KESTRIN_MODULE_PATH);
  EXPECT_NE(reason.find("has neither the version-7 call olog nor the current call OCIEnvCreate: "),
            std::string::npos)
      << reason;
  EXPECT_EQ(reason.find(KESTRIN_MODULE_PATH), reason.rfind(KESTRIN_MODULE_PATH)) << reason;
}

// On Windows each library is looked for where the system looks first, then
// in the module's own folder (a client unzipped into the plugin's folder);
// one found by the system wins, and a library found nowhere is reported as
// before, in the system's words.
TEST_F(ClientLibraryTest, WindowsLooksInTheModulesFolderAfterTheSystemsSearch) {
  FakeCurrentOci current;
  const std::string beside = platform.memory.moduleFolder;
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    ClientApi api;
    Log opens;  // the loader's attempts to open, in order
  };
  const Case cases[] = {
      {"oci.dll beside the module",
       {beside + "oci.dll"},
       ClientApi::Current,
       {"open-failed OCIW32.dll", "beside-failed OCIW32.dll", "open-failed oci.dll",
        "beside oci.dll"}},
      {"OCIW32.dll beside the module comes first",
       {beside + "OCIW32.dll", "oci.dll"},
       ClientApi::V7,
       {"open-failed OCIW32.dll", "beside OCIW32.dll"}},
      {"the system's search wins",
       {"oci.dll", beside + "oci.dll"},
       ClientApi::Current,
       {"open-failed OCIW32.dll", "beside-failed OCIW32.dll", "open oci.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.libraries.clear();
    platform.loaderLog.clear();
    for (const std::string& name : c.installed) {
      if (name.find("OCIW32") != std::string::npos)
        platform.InstallClientLibrary(name, oci.Calls());
      else
        platform.InstallClientLibrary(name, current.Calls());
    }
    ClientLibrary library(platform, LibrarySearch::Windows);
    BoundCalls calls{};
    Bind(library, calls, true);
    EXPECT_EQ(calls.api, c.api);
    Log opens;
    for (const std::string& line : platform.loaderLog) {
      if (line.rfind("open", 0) == 0 || line.rfind("beside", 0) == 0)
        opens.push_back(line);
    }
    EXPECT_EQ(opens, c.opens);
    library.Release();
    EXPECT_EQ(platform.openLibraries, 0);
  }

  // Found nowhere: the one line is the system search's, and POSIX never
  // looks beside the module.
  platform.libraries.clear();
  platform.loaderLog.clear();
  ClientLibrary windows(platform, LibrarySearch::Windows);
  BoundCalls calls{};
  EXPECT_EQ(Bind(windows, calls),
            "No usable Oracle client library: OCIW32.dll, oci.dll cannot be loaded (no such "
            "library)");
  ClientLibrary posix(platform, LibrarySearch::Posix);
  platform.loaderLog.clear();
  Bind(posix, calls);
  for (const std::string& line : platform.loaderLog)
    EXPECT_EQ(line.rfind("beside", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace kestrin::test
