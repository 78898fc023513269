// Every call a whole command makes, failed in turn. A command is run once to
// record every client-library call and every platform call that can fail, in
// order; then once more for each of them with that one occurrence failing.
// Whatever fails, the user is told (a box, or the report says so), the screen
// is given back, no report file or registry key is left open, the session is
// held exactly when the module says so, and the next command works normally.
// Run under the sanitizers, this is also the leak and overrun check of every
// failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fakes/FakeCurrentOci.h"
#include "fakes/FakeHost.h"
#include "fakes/FakeOci.h"
#include "platform/memory/FaultInjectionPlatform.h"
#include "platform/memory/MemoryPlatform.h"
#include "plugin/Module.h"

namespace kestrin::test {
namespace {

struct Scenario {
  const char* name;
  std::map<std::string, std::uint32_t> settings;  // numbers stored before the first command
  bool heldSession = false;    // a first command leaves the session held; the second is swept
  bool indexFails = false;     // the index report's query fails
  bool dropQuestion = false;   // the user is asked whether to drop the table, and says yes
  bool currentCalls = false;   // the client has the current calls only
  const char* user = nullptr;  // the user name stored before the first command ("/": external)
  const char* alias = nullptr;
  // The module works in UTF-8, with a Cyrillic literal in the statement and
  // NLS_LANG naming this set for the version-7 calls.
  const char* utf8NlsLang = nullptr;
};

const char* const kPlanQuery = "CONNECT BY prior id = parent_id";
const char* const kIndexQuery = "from dba_ind_columns";

// What the sweep needs of the fakes of the two call sets.
std::vector<std::string> CallNames(const FakeOci& f) {
  std::vector<std::string> names;
  for (const auto& r : f.log)
    names.push_back(r.name);
  return names;
}
std::vector<std::string> CallNames(const FakeCurrentOci& f) {
  return f.Names();
}
void ClearLog(FakeOci& f) {
  f.log.clear();
  f.lines.clear();
}
void ClearLog(FakeCurrentOci& f) {
  f.lines.clear();
}
bool LoggedOn(const FakeOci& f) {
  return f.loggedOn;
}
bool LoggedOn(const FakeCurrentOci& f) {
  return f.LoggedOn();
}
const char* ParseCall(const FakeOci&) {
  return "oparse";
}
const char* ParseCall(const FakeCurrentOci&) {
  return "OCIStmtPrepare2";
}
const char* LogonCall(const FakeOci&) {
  return "olog";
}
const char* LogonCall(const FakeCurrentOci&) {
  return "OCILogon";
}
// Handles the current calls leave: none for the version-7 calls.
int LiveHandles(const FakeOci&) {
  return 0;
}
int LiveHandles(const FakeCurrentOci& f) {
  return f.LiveHandles();
}

// One module with its host, platform and client library, as a process has
// them.
template <typename Client>
class World {
 public:
  explicit World(const Scenario& s) : scenario_(s) {
    memory.InstallClientLibrary("libclntsh.so", oci.Calls());
    host.readFile = [this](const std::string& path) { return memory.FileContent(path); };
    host.removeFile = [this](const std::string& path) { memory.RemoveFile(path); };
    oci.RowsFor(kPlanQuery, {{"SELECT STATEMENT  "}, {"  TABLE ACCESS FULL EMP "}});
    oci.RowsFor(
        kIndexQuery,
        {{"Table SCOTT.EMP: ", 30001}, {"PK_EMP: EMPNO", 1}, {" (NORMAL,UNIQUE,VALID)", 30000}});
    const std::string key = std::string(host.Record().RootKey) + "\\Kestrin";
    RegistryKey k = memory.CreateKey(key.c_str());
    for (const auto& [name, value] : s.settings)
      memory.SetValue(k, name.c_str(), kRegDword, &value, sizeof value);
    for (const auto& [name, text] : {std::pair{"User", s.user}, std::pair{"Alias", s.alias}}) {
      if (text != nullptr)
        memory.SetValue(k, name, kRegSz, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
    }
    memory.CloseKey(k);
    module = std::make_unique<Module>(platform);
    module->SetStartupInfo(&host.Record());
    host.SelectLines({"select *", "from emp"});
    if (s.utf8NlsLang != nullptr) {
      module->Oracle().SetTextMode(TextMode::Utf8);
      memory.environment["NLS_LANG"] = s.utf8NlsLang;
      host.SelectLines({"select *", "from emp where ename = '\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0'"});
    }
    if (s.heldSession)
      RunCommand();
    platform.ClearFailures();
    for (const std::string& name : CallNames(oci))
      ++counted_[name];
    ClearLog(oci);
    host.ClearCalls();
  }
  ~World() { module->Shutdown(); }

  // Makes the occurrence-th call of `call` from now on fail.
  void FailClient(const std::string& call, int occurrence, int code) {
    oci.Fail(call, CountBefore(call) + occurrence, code);
  }

  void RunCommand() {
    if (scenario_.dropQuestion)
      host.boxAnswers.push_back(1);
    if (scenario_.indexFails)
      oci.Fail(ParseCall(oci), CountBefore(ParseCall(oci)) + (scenario_.heldSession ? 3 : 4), 942);
    module->OpenPlugin(0, 0);
  }

  // The boxes that tell of a failure: those with one button (the drop
  // question has two, the progress notes none).
  int ButtonBoxes() const {
    int n = 0;
    for (const HostCall& box : host.Boxes())
      n += box.buttons == 1 ? 1 : 0;
    return n;
  }
  std::string Viewed() const {
    const auto viewers = host.Of(HostCall::Viewer);
    return viewers.empty() ? std::string() : viewers.back().fileContent;
  }

  MemoryPlatform memory;
  FaultInjectionPlatform platform{memory};
  FakeHost host;
  Client oci;
  std::unique_ptr<Module> module;

 private:
  int CountBefore(const std::string& call) {
    int n = 0;
    for (const std::string& name : CallNames(oci))
      n += name == call ? 1 : 0;
    return n + counted_[call];
  }

  const Scenario& scenario_;
  std::map<std::string, int> counted_;  // the calls of a command before the log was cleared
};

// Whether a failure of this call must reach the user: a box, or a report
// that differs from the one the command makes without it.
bool MustTell(const std::string& client) {
  for (const char* quiet : {"oclose", "ologof", "oerhms", "OCIStmtRelease", "OCILogoff",
                            "OCIHandleFree", "OCIErrorGet", "OCISessionEnd", "OCIServerDetach"}) {
    if (client == quiet)
      return false;
  }
  return true;
}
bool MustTell(PlatformCall call) {
  switch (call) {
    case PlatformCall::GetTempPath:
    case PlatformCall::GetTempFileName:
    case PlatformCall::ReportOpen:
    case PlatformCall::OpenLibrary:
    case PlatformCall::FindSymbol:
      return true;
    default:
      return false;
  }
}

struct Fault {
  std::string client;  // a client call, or "" for a platform call
  PlatformCall platform = PlatformCall::OpenKey;
  int occurrence = 0;
  std::string Name() const {
    return (client.empty() ? std::string(PlatformCallName(platform)) : client) + " #" +
           std::to_string(occurrence);
  }
};

// Runs the scenario once without failures, then once per call it made with
// that call failing. Returns how many faults it injected.
template <typename Client>
int Sweep(const Scenario& s) {
  // The run without failures, and every call it makes.
  std::vector<Fault> faults;
  std::string baseline;
  int baselineBoxes = 0;
  {
    World<Client> w(s);
    w.RunCommand();
    baseline = w.Viewed();
    baselineBoxes = w.ButtonBoxes();
    EXPECT_FALSE(baseline.empty()) << "the command without failures shows its report";
    if (s.user != nullptr && std::strcmp(s.user, "/") == 0 && !s.heldSession) {
      const auto names = CallNames(w.oci);
      EXPECT_NE(std::find(names.begin(), names.end(), "OCISessionBegin"), names.end())
          << "the sweep covers the logon with external credentials";
    }
    if (s.utf8NlsLang != nullptr && s.currentCalls) {
      const auto names = CallNames(w.oci);
      EXPECT_NE(std::find(names.begin(), names.end(), "OCIEnvNlsCreate"), names.end())
          << "the sweep covers the environment in AL32UTF8";
    }
    std::map<std::string, int> seen;
    for (const std::string& name : CallNames(w.oci))
      faults.push_back(Fault{name, PlatformCall::OpenKey, ++seen[name]});
    std::map<PlatformCall, int> seenPlatform;
    for (PlatformCall call : w.platform.calls) {
      const int n = ++seenPlatform[call];
      if (PlatformCallCanFail(call))
        faults.push_back(Fault{"", call, n});
    }
  }

  int injected = 0;
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.Name());
    World<Client> w(s);
    // A call that fails already in this scenario tells nothing new: the
    // index query's parse, and the look-up of the first version-7 call in a
    // library that has only the current ones.
    if (s.indexFails && f.client == ParseCall(w.oci) && f.occurrence == 4)
      continue;
    if (s.currentCalls && f.client.empty() && f.platform == PlatformCall::FindSymbol &&
        f.occurrence == 1)
      continue;
    if (f.client.empty())
      w.platform.Fail(f.platform, f.occurrence, 5);
    else
      w.FailClient(f.client, f.occurrence, f.client == LogonCall(w.oci) ? 1017 : 3113);
    w.RunCommand();
    injected += 1;

    const bool viewed = !w.host.Of(HostCall::Viewer).empty();
    const bool told = w.ButtonBoxes() > baselineBoxes || (viewed && w.Viewed() != baseline);
    if (f.client.empty() ? MustTell(f.platform) : MustTell(f.client))
      EXPECT_TRUE(told) << "a failure passed as success";
    else
      EXPECT_TRUE(viewed || told) << "the command stopped without a word";
    EXPECT_EQ(w.host.OutstandingSnapshots(), 0);
    EXPECT_FALSE(w.memory.ReportFileOpen());
    EXPECT_EQ(w.memory.OpenKeys(), 0);
    EXPECT_EQ(IsEmpty(w.module->State().CurrentConnection), !LoggedOn(w.oci));
    // Without a session, at most the environment is left of the current calls.
    if (!LoggedOn(w.oci)) {
      EXPECT_LE(LiveHandles(w.oci), 1);
    }

    // The next command, with nothing failing, works as ever.
    w.oci.ClearFailures();
    w.platform.ClearFailures();
    w.host.ClearCalls();
    const int before = w.ButtonBoxes();
    w.RunCommand();
    EXPECT_NE(w.Viewed().find("  TABLE ACCESS FULL EMP \r\n"), std::string::npos)
        << "the next command shows its report";
    EXPECT_EQ(w.ButtonBoxes() - before, baselineBoxes)
        << "the next command meets no new box: "
        << testing::PrintToString(w.host.Boxes().back().items);
    EXPECT_EQ(w.host.OutstandingSnapshots(), 0);
    w.module->Shutdown();
    EXPECT_EQ(LiveHandles(w.oci), 0) << "every handle is given back at the end";
  }
  return injected;
}

class FaultSweepTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweepTest, EveryFailureIsToldAndLeavesTheModuleSound) {
  const Scenario& s = GetParam();
  const int injected = s.currentCalls ? Sweep<FakeCurrentOci>(s) : Sweep<FakeOci>(s);
  std::printf("[ sweep    ] %s: %d faults injected, one at a time\n", s.name, injected);
  EXPECT_GT(injected, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FaultSweepTest,
    ::testing::Values(
        Scenario{.name = "Default", .settings = {}},
        Scenario{.name = "DropAfterTheQuestion",
                 .settings = {{"BuildIfNotExist", 0}, {"DropAfterUse", 1}},
                 .dropQuestion = true},
        Scenario{.name = "HeldSession", .settings = {{"AutoDisconnect", 0}}, .heldSession = true},
        Scenario{.name = "IndexReportFails", .settings = {}, .indexFails = true},
        Scenario{.name = "Utf8", .settings = {}, .utf8NlsLang = "RUSSIAN_CIS.CL8MSWIN1251"},
        Scenario{.name = "CurrentCallsDefault", .settings = {}, .currentCalls = true},
        Scenario{.name = "CurrentCallsUtf8",
                 .settings = {},
                 .currentCalls = true,
                 .utf8NlsLang = "AMERICAN_AMERICA.US7ASCII"},
        Scenario{.name = "CurrentCallsDropAfterTheQuestion",
                 .settings = {{"BuildIfNotExist", 0}, {"DropAfterUse", 1}},
                 .dropQuestion = true,
                 .currentCalls = true},
        Scenario{.name = "CurrentCallsHeldSession",
                 .settings = {{"AutoDisconnect", 0}},
                 .heldSession = true,
                 .currentCalls = true},
        Scenario{.name = "CurrentCallsIndexReportFails",
                 .settings = {},
                 .indexFails = true,
                 .currentCalls = true},
        Scenario{.name = "CurrentCallsExternalLogon",
                 .settings = {},
                 .currentCalls = true,
                 .user = "/",
                 .alias = "demo"},
        Scenario{.name = "CurrentCallsExternalLogonHeldSession",
                 .settings = {{"AutoDisconnect", 0}},
                 .heldSession = true,
                 .currentCalls = true,
                 .user = "/"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin::test
