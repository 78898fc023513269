// Whole commands against the simulated server, carried once by the client's
// version-7 calls and once by its current calls: the user cannot tell which
// carried them, and the current calls leave no handle behind, however many
// commands run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OracleSim.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

struct Outcome {
  std::vector<std::string> boxes;  // every box's items, joined
  std::string report;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << testing::PrintToString(o.boxes) << "\n" << o.report;
}

// Runs `statement` as the user `user` with `password`, with the settings a
// user would have, and gives what the user saw.
Outcome Explain(TestModule& t, const std::vector<std::string>& statement, const char* password,
                int autoDisconnect = 1) {
  RunState& s = t.State();
  SetText(s.User, "scott");
  SetText(s.Password, password);
  SetText(s.PlanTable, "plan_table");
  s.BuildIfNotExist = 1;
  s.AutoDisconnect = autoDisconnect;
  s.SettingsLoaded = 1;
  t.host.ClearCalls();
  t.host.SelectLines(statement);
  t.Run();
  Outcome o;
  for (const HostCall& box : t.host.Boxes()) {
    std::string joined;
    for (const std::string& item : box.items)
      joined += item + "|";
    o.boxes.push_back(joined);
  }
  const auto viewers = t.host.Of(HostCall::Viewer);
  if (!viewers.empty())
    o.report = viewers.back().fileContent;
  return o;
}

class CallSetsTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { sim::Reset(); }
};

TEST_F(CallSetsTest, BothCallSetsGiveTheSameBoxesAndReports) {
  struct Case {
    const char* name;
    std::vector<std::string> statement;
    const char* password;
  };
  const Case cases[] = {
      {"join",
       {"select e.ename, d.dname", "from emp e, dept d", "where e.deptno = d.deptno"},
       "tiger"},
      {"wrong password", {"select * from emp"}, "lion"},
      {"no such table", {"select * from nothing_here"}, "tiger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    Outcome v7;
    {
      TestModule t{&sim::SimCalls()};
      v7 = Explain(t, c.statement, c.password);
      t.module->Shutdown();
    }
    sim::Reset();
    TestModule t{sim::SimCurrentCalls()};
    const Outcome current = Explain(t, c.statement, c.password);
    t.module->Shutdown();
    EXPECT_EQ(current, v7);
    EXPECT_FALSE(v7.boxes.empty());
  }
}

TEST_F(CallSetsTest, ManyCommandsOverTheCurrentCallsLeaveNoHandle) {
  TestModule t{sim::SimCurrentCalls()};
  const sim::HandleCounts environmentOnly{.environments = 1};
  for (int i = 0; i < 20; ++i) {
    const bool held = i % 2 == 1;  // every other command keeps its session
    const Outcome o = Explain(t, {"select * from emp where empno = 7788"}, "tiger", held ? 0 : 1);
    ASSERT_NE(o.report.find("TABLE ACCESS"), std::string::npos) << i;
    if (held) {
      // A held session keeps its last statement, as the version-7 calls keep
      // their cursor open, until the next statement or the logoff.
      EXPECT_EQ(
          sim::LiveHandles(),
          (sim::HandleCounts{.environments = 1, .errors = 1, .services = 1, .statements = 1}));
    } else {
      EXPECT_EQ(sim::LiveHandles(), environmentOnly);
    }
  }
  t.module->Shutdown();
  EXPECT_EQ(sim::LiveHandles(), sim::HandleCounts{});
}

}  // namespace
}  // namespace kestrin::test
