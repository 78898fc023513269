// Whole commands against the simulated server, carried once by the client's
// version-7 calls and once by its current calls: the user cannot tell which
// carried them, and the current calls leave no handle behind, however many
// commands run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// Runs `statement` as `user` with `password` on `alias`, with the settings a
// user would have, and gives what the user saw.
Outcome Explain(TestModule& t, const std::vector<std::string>& statement, const char* password,
                int autoDisconnect = 1, const char* user = "scott", const char* alias = "") {
  RunState& s = t.State();
  SetText(s.User, user);
  SetText(s.Password, password);
  SetText(s.Alias, alias);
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
    const char* user = "scott";
    const char* alias = "";
    bool identifiedExternally = true;  // the demo's OPS$KESTRIN
  };
  const Case cases[] = {
      {"join",
       {"select e.ename, d.dname", "from emp e, dept d", "where e.deptno = d.deptno"},
       "tiger"},
      {"wrong password", {"select * from emp"}, "lion"},
      {"no such table", {"select * from nothing_here"}, "tiger"},
      {"the external user over a wallet alias", {"select * from scott.emp"}, "", "/", "demo"},
      {"the external user by the system's account", {"select * from scott.dept"}, "", "/"},
      {"no user identified externally", {"select * from scott.emp"}, "", "/", "demo", false},
      {"an Easy Connect alias", {"select * from emp"}, "tiger", "scott", "localhost:1521/demo"},
      {"an Easy Connect alias of another host",
       {"select * from emp"},
       "tiger",
       "scott",
       "dbhost/demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcomes[2];
    for (const bool current : {false, true}) {
      sim::Reset();
      ASSERT_EQ(sim::SetIdentifiedExternally("ops$kestrin", c.identifiedExternally), 0);
      std::unique_ptr<TestModule> t = current ? std::make_unique<TestModule>(sim::SimCurrentCalls())
                                              : std::make_unique<TestModule>(&sim::SimCalls());
      outcomes[current] = Explain(*t, c.statement, c.password, 1, c.user, c.alias);
      t->module->Shutdown();
      if (current) {
        EXPECT_EQ(sim::LiveHandles(), sim::HandleCounts{});
      }
    }
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_FALSE(outcomes[0].boxes.empty());
    EXPECT_EQ(outcomes[0].report.find("TABLE ACCESS") != std::string::npos,
              std::string_view(c.name) != "wrong password" &&
                  std::string_view(c.name) != "no such table" &&
                  std::string_view(c.name) != "no user identified externally" &&
                  std::string_view(c.name) != "an Easy Connect alias of another host");
  }
}

// "/@demo" logs on as the user the database identifies externally, by the
// version-7 calls' "/" and by the current calls' logon in steps, and the
// command shows its plan without a box.
TEST_F(CallSetsTest, TheExternalUserExplainsOverBothCallSets) {
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current ? "current calls" : "version-7 calls");
    sim::Reset();
    std::unique_ptr<TestModule> t = current ? std::make_unique<TestModule>(sim::SimCurrentCalls())
                                            : std::make_unique<TestModule>(&sim::SimCalls());
    const Outcome o =
        Explain(*t, {"select * from scott.emp where empno = 7788"}, "", 1, "/", "demo");
    EXPECT_NE(o.report.find("TABLE ACCESS BY INDEX ROWID EMP"), std::string::npos) << o.report;
    EXPECT_NE(o.report.find("PK_EMP: EMPNO"), std::string::npos) << o.report;
    const auto log = sim::CallLog();
    const auto logon = std::find_if(log.begin(), log.end(), [&](const sim::CallRecord& r) {
      return r.name == (current ? "OCISessionBegin" : "olog");
    });
    ASSERT_NE(logon, log.end());
    EXPECT_EQ(logon->user, current ? "OPS$KESTRIN" : "/@demo");
    EXPECT_EQ(logon->result, 0);
    t->module->Shutdown();
    EXPECT_EQ(sim::LiveHandles(), sim::HandleCounts{});
  }
}

// The current calls compare the password with case, as Oracle does since
// 11g; the version-7 calls' older verifier did not.
TEST_F(CallSetsTest, OnlyTheCurrentCallsComparePasswordsWithCase) {
  for (const bool current : {false, true}) {
    sim::Reset();
    std::unique_ptr<TestModule> t = current ? std::make_unique<TestModule>(sim::SimCurrentCalls())
                                            : std::make_unique<TestModule>(&sim::SimCalls());
    const Outcome o = Explain(*t, {"select * from emp"}, "TIGER");
    t->module->Shutdown();
    EXPECT_EQ(o.report.empty(), current) << current;
  }
}

// A NULL leaves the client's buffer as it was, as a real client leaves it:
// a layer that did not clear it would show the row before's text. The
// module's layer shows an empty text.
TEST_F(CallSetsTest, ANullColumnShowsAsEmptyTextThoughTheBufferKeepsTheRowBefore) {
  const char* const kSql = "select comm from emp where empno in (7499, 7839) order by empno";
  {
    // The calls alone, as a layer that does not clear the buffer uses them.
    const CurrentCalls& oci = sim::SimCurrentCalls();
    oci::Env* env = nullptr;
    ASSERT_EQ(oci.envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
              oci::kSuccess);
    void* error = nullptr;
    ASSERT_EQ(oci.handleAlloc(env, &error, oci::kHtypeError, 0, nullptr), oci::kSuccess);
    auto* err = static_cast<oci::Error*>(error);
    oci::SvcCtx* svc = nullptr;
    const auto raw = [](const char* text) { return reinterpret_cast<const oci::OraText*>(text); };
    ASSERT_EQ(oci.logon(env, err, &svc, raw("scott"), 5, raw("tiger"), 5, raw(""), 0),
              oci::kSuccess);
    oci::Stmt* stmt = nullptr;
    ASSERT_EQ(oci.stmtPrepare2(svc, &stmt, err, raw(kSql), static_cast<oci::ub4>(std::strlen(kSql)),
                               nullptr, 0, oci::kNativeSyntax, oci::kDefault),
              oci::kSuccess);
    ASSERT_EQ(oci.stmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, oci::kDefault),
              oci::kSuccess);
    char buffer[16] = {};
    oci::sb2 indicator = 0;
    oci::Define* define = nullptr;
    ASSERT_EQ(oci.defineByPos(stmt, &define, err, 1, buffer, sizeof buffer, oci::kSqltStr,
                              &indicator, nullptr, nullptr, oci::kDefault),
              oci::kSuccess);
    ASSERT_EQ(oci.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, oci::kDefault), oci::kSuccess);
    EXPECT_STREQ(buffer, "300");
    ASSERT_EQ(oci.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, oci::kDefault), oci::kSuccess);
    EXPECT_EQ(indicator, -1);
    EXPECT_STREQ(buffer, "300") << "KING's NULL would read as ALLEN's commission";
    oci.handleFree(env, oci::kHtypeEnv);
  }
  TestModule t{sim::SimCurrentCalls()};
  OracleClient& oracle = t.module->Oracle();
  OracleSession& s = t.State().Session;
  ASSERT_EQ(oracle.Logon(s, "scott/tiger"), 0);
  ASSERT_EQ(oracle.OpenCursor(s), 0);
  ASSERT_EQ(oracle.Parse(s, kSql), 0);
  ASSERT_EQ(oracle.Execute(s), 0);
  char buffer[16] = {};
  ASSERT_EQ(oracle.Define(s, 1, buffer, sizeof buffer, kExtTypeString), 0);
  std::vector<std::string> rows;
  while (oracle.Fetch(s) == 0)
    rows.emplace_back(buffer);
  EXPECT_EQ(rows, (std::vector<std::string>{"300", ""}));
  oracle.Logoff(s);
  t.module->Shutdown();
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
