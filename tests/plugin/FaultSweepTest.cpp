// Every call a whole command makes, failed in turn. A command is run once to
// record every client-library call and every platform call that can fail, in
// order; then once more for each of them with that one occurrence failing.
// Whatever fails, the user is told (a box, or the report says so), the screen
// is given back, no report file or registry key is left open, the session is
// held exactly when the module says so, and the next command works normally.
// Run under the sanitizers, this is also the leak and overrun check of every
// failure path.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  bool heldSession = false;   // a first command leaves the session held; the second is swept
  bool indexFails = false;    // the index report's query fails
  bool dropQuestion = false;  // the user is asked whether to drop the table, and says yes
};

const char* const kPlanQuery = "CONNECT BY prior id = parent_id";
const char* const kIndexQuery = "from dba_ind_columns";

// One module with its host, platform and client library, as a process has
// them.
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
    memory.CloseKey(k);
    module = std::make_unique<Module>(platform);
    module->SetStartupInfo(&host.Record());
    host.SelectLines({"select *", "from emp"});
    if (s.heldSession)
      RunCommand();
    platform.ClearFailures();
    for (const auto& r : oci.log)
      ++counted_[r.name];
    oci.log.clear();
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
      oci.Fail("oparse", CountBefore("oparse") + (scenario_.heldSession ? 3 : 4), 942);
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
  FakeOci oci;
  std::unique_ptr<Module> module;

 private:
  int CountBefore(const std::string& call) {
    int n = 0;
    for (const auto& r : oci.log)
      n += r.name == call ? 1 : 0;
    return n + counted_[call];
  }

  const Scenario& scenario_;
  std::map<std::string, int> counted_;  // the calls of a command before the log was cleared
};

// Whether a failure of this call must reach the user: a box, or a report
// that differs from the one the command makes without it.
bool MustTell(const std::string& client) {
  return client != "oclose" && client != "ologof" && client != "oerhms";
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

class FaultSweepTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweepTest, EveryFailureIsToldAndLeavesTheModuleSound) {
  const Scenario& s = GetParam();

  // The run without failures, and every call it makes.
  std::vector<Fault> faults;
  std::string baseline;
  int baselineBoxes = 0;
  {
    World w(s);
    w.RunCommand();
    baseline = w.Viewed();
    baselineBoxes = w.ButtonBoxes();
    ASSERT_FALSE(baseline.empty()) << "the command without failures shows its report";
    std::map<std::string, int> seen;
    for (const auto& r : w.oci.log)
      faults.push_back(Fault{r.name, PlatformCall::OpenKey, ++seen[r.name]});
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
    // The call that fails already in this scenario tells nothing new.
    if (s.indexFails && f.client == "oparse" && f.occurrence == 4)
      continue;
    World w(s);
    if (f.client.empty())
      w.platform.Fail(f.platform, f.occurrence, 5);
    else
      w.FailClient(f.client, f.occurrence, f.client == "olog" ? 1017 : 3113);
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
    EXPECT_EQ(IsEmpty(w.module->State().CurrentConnection), !w.oci.loggedOn);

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
        << testing::PrintToString(w.host.Boxes().back().items)
        << testing::PrintToString(w.memory.FilesIn(w.memory.TempDirectory() + "VerUdor"));
    EXPECT_EQ(w.host.OutstandingSnapshots(), 0);
  }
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
        Scenario{.name = "IndexReportFails", .settings = {}, .indexFails = true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin::test
