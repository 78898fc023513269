// The round trips each call set makes, by the model: per call, and for a
// whole ten-row query with and without prefetching; and the latency setting.
#include <gtest/gtest.h>

#include <functional>

#include "CurrentSession.h"
#include "SimSession.h"

namespace kestrin::sim::testing {
namespace {

using RoundTripsTest = SimTest;

struct Step {
  const char* what;
  int roundTrips;
  std::function<void()> run;
};

void ExpectRoundTrips(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    const long before = RoundTrips();
    step.run();
    EXPECT_EQ(RoundTrips() - before, step.roundTrips) << step.what;
  }
}

TEST_F(RoundTripsTest, EachVersion7Call) {
  LogonArea lda{};
  LogonArea elsewhere{};
  HostDataArea hda{};
  CursorArea cda{};
  char buf[16];
  const OciCalls& v7 = Oci();
  ExpectRoundTrips({
      {"olog", 1, [&] { v7.olog(&lda, &hda, "scott/tiger", -1, nullptr, -1, nullptr, -1, 0); }},
      {"olog refused", 1,
       [&] { v7.olog(&elsewhere, &hda, "scott/x", -1, nullptr, -1, nullptr, -1, 0); }},
      {"olog to an alias that does not resolve", 0,
       [&] { v7.olog(&elsewhere, &hda, "scott/tiger@nowhere", -1, nullptr, -1, nullptr, -1, 0); }},
      {"oopen", 0, [&] { v7.oopen(&cda, &lda, nullptr, -1, -1, nullptr, -1); }},
      {"oparse deferred", 0, [&] { v7.oparse(&cda, "select dname from dept", -1, 1, 1); }},
      {"odefin", 0,
       [&] {
         v7.odefin(&cda, 1, buf, sizeof buf, kExtTypeString, -1, nullptr, nullptr, -1, -1, nullptr,
                   nullptr);
       }},
      {"oexec", 1, [&] { v7.oexec(&cda); }},
      {"ofetch", 1, [&] { v7.ofetch(&cda); }},
      {"ofetch", 1, [&] { v7.ofetch(&cda); }},
      {"oparse not deferred", 1, [&] { v7.oparse(&cda, "select * from dual", -1, 0, 1); }},
      {"oerhms", 0, [&] { v7.oerhms(&lda, 942, buf, sizeof buf); }},
      {"ocom", 1, [&] { v7.ocom(&lda); }},
      {"oclose", 0, [&] { v7.oclose(&cda); }},
      {"ologof", 1, [&] { v7.ologof(&lda); }},
  });
}

TEST_F(RoundTripsTest, EachCurrentCall) {
  const auto& c8 = Oci8();
  oci::Env* env = nullptr;
  void* error = nullptr;
  oci::Error* err = nullptr;
  oci::SvcCtx* svc = nullptr;
  oci::SvcCtx* elsewhere = nullptr;
  oci::Stmt* stmt = nullptr;
  oci::ub4 prefetch = 2;
  oci::ub2 type = 0;
  char buf[16];
  const std::string_view sql = "select dname from dept order by deptno";
  ExpectRoundTrips({
      {"OCIEnvCreate", 0,
       [&] { c8.envCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr); }},
      {"OCIHandleAlloc", 0,
       [&] {
         c8.handleAlloc(env, &error, oci::kHtypeError, 0, nullptr);
         err = static_cast<oci::Error*>(error);
       }},
      {"OCILogon", 1,
       [&] { c8.logon(env, err, &svc, Raw("scott"), 5, Raw("tiger"), 5, Raw("orcl"), 4); }},
      {"OCILogon refused", 1,
       [&] { c8.logon(env, err, &elsewhere, Raw("scott"), 5, Raw("x"), 1, nullptr, 0); }},
      {"OCILogon to an alias that does not resolve", 0,
       [&] { c8.logon(env, err, &elsewhere, Raw("scott"), 5, Raw("tiger"), 5, Raw("x"), 1); }},
      {"OCIErrorGet", 0, [&] { ErrorOn(err); }},
      {"OCIStmtPrepare2", 0,
       [&] {
         c8.stmtPrepare2(svc, &stmt, err, Raw(sql), Length(sql), nullptr, 0, oci::kNativeSyntax, 0);
       }},
      {"OCIAttrGet", 0,
       [&] { c8.attrGet(stmt, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, err); }},
      {"OCIAttrSet", 0,
       [&] { c8.attrSet(stmt, oci::kHtypeStmt, &prefetch, 4, oci::kAttrPrefetchRows, err); }},
      {"OCIStmtExecute bringing two rows", 1,
       [&] { c8.stmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, 0); }},
      {"OCIDefineByPos", 0,
       [&] {
         c8.defineByPos(stmt, nullptr, err, 1, buf, sizeof buf, oci::kSqltStr, nullptr, nullptr,
                        nullptr, 0);
       }},
      {"OCIStmtFetch2 of the first row", 0,
       [&] { c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0); }},
      {"OCIStmtFetch2 of the second row", 0,
       [&] { c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0); }},
      {"OCIStmtFetch2 of the third row, bringing two", 1,
       [&] { c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0); }},
      {"OCIStmtFetch2 of the fourth row", 0,
       [&] { c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0); }},
      {"OCIStmtFetch2 finding the end", 1,
       [&] { c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0); }},
      {"OCITransCommit", 1, [&] { c8.transCommit(svc, err, 0); }},
      {"OCIStmtRelease", 0, [&] { c8.stmtRelease(stmt, err, nullptr, 0, 0); }},
      {"OCILogoff", 1, [&] { c8.logoff(svc, err); }},
      {"OCIHandleFree", 0, [&] { c8.handleFree(env, oci::kHtypeEnv); }},
  });
  EXPECT_EQ(LiveHandles(), HandleCounts{});
}

TEST_F(RoundTripsTest, ATenRowQuery) {
  constexpr const char* kQuery = "select ename from emp where rownum <= 10";
  struct Case {
    const char* what;
    bool v7;
    std::optional<oci::ub4> prefetch;
    int roundTrips;
  };
  const Case cases[] = {
      // The execute, then each of the ten rows and the end in a fetch of its own.
      {"version-7 calls", true, std::nullopt, 1 + 11},
      {"current calls, no prefetch", false, 0, 1 + 11},
      // One row with the execute, nine fetched alone, one fetch finding the end.
      {"current calls, default prefetch", false, std::nullopt, 1 + 9 + 1},
      {"current calls, prefetch 5", false, 5, 1 + 1 + 1},
      // A full batch does not tell the client that no more rows follow.
      {"current calls, prefetch 10", false, 10, 1 + 1},
      {"current calls, prefetch 100", false, 100, 1},
  };
  for (const Case& c : cases) {
    std::size_t rows = 0;
    long roundTrips = 0;
    if (c.v7) {
      SimSession session;
      const long before = RoundTrips();
      rows = session.Query(kQuery, 1).rows.size();
      roundTrips = RoundTrips() - before;
    } else {
      CurrentSession session;
      const long before = RoundTrips();
      const CurrentFetched fetched = session.Query(kQuery, 1, c.prefetch);
      EXPECT_EQ(fetched.status, oci::kSuccess) << c.what;
      rows = fetched.rows.size();
      roundTrips = RoundTrips() - before;
    }
    EXPECT_EQ(rows, 10u) << c.what;
    EXPECT_EQ(roundTrips, c.roundTrips) << c.what;
  }
}

TEST_F(RoundTripsTest, ResetClearsTheCountAndTheLatency) {
  SetLatency(std::chrono::microseconds{1500});
  EXPECT_EQ(Latency(), std::chrono::microseconds{1500});
  SetLatency(std::chrono::microseconds{-4});
  EXPECT_EQ(Latency(), std::chrono::microseconds{0});
  SetLatency(std::chrono::microseconds{1});
  {
    SimSession session;
    ASSERT_EQ(session.Run("select * from dual"), 0);
  }
  EXPECT_EQ(RoundTrips(), 3) << "olog, oexec, ologof";
  Reset();
  EXPECT_EQ(RoundTrips(), 0);
  EXPECT_EQ(Latency(), std::chrono::microseconds{0});
}

}  // namespace
}  // namespace kestrin::sim::testing
