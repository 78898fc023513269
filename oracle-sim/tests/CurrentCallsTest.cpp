// The current calls as a client sees them: a whole query, logons (with a
// password, and in steps with external credentials), NULLs, truncation,
// errors through OCIErrorGet (and kept from calls that refuse a handle),
// handles (counted, and refused once freed), iterations and array fetches,
// injected failures and the call log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CurrentSession.h"
#include "SimSession.h"

namespace kestrin::sim {

void PrintTo(const HandleCounts& c, std::ostream* os) {
  *os << "{env " << c.environments << ", error " << c.errors << ", svc " << c.services << ", stmt "
      << c.statements << ", define " << c.defines << ", server " << c.servers << ", session "
      << c.sessions << "}";
}

namespace testing {
namespace {

using CurrentCallsTest = SimTest;
using oci::kError;
using oci::kInvalidHandle;
using oci::kNoData;
using oci::kSuccess;
using oci::kSuccessWithInfo;

TEST_F(CurrentCallsTest, AWholeQueryAndItsHandles) {
  ASSERT_TRUE(IsComplete(Oci8()));
  oci::Env* env = nullptr;
  ASSERT_EQ(Oci8().envCreate(&env, oci::kThreaded, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
            kSuccess);
  void* error = nullptr;
  ASSERT_EQ(Oci8().handleAlloc(env, &error, oci::kHtypeError, 0, nullptr), kSuccess);
  auto* err = static_cast<oci::Error*>(error);
  oci::SvcCtx* svc = nullptr;
  ASSERT_EQ(Oci8().logon(env, err, &svc, Raw("scott"), 5, Raw("tiger"), 5, Raw("demo"), 4),
            kSuccess);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 0, 0}));

  const std::string_view sql = "select dname, deptno from dept order by deptno";
  oci::Stmt* stmt = nullptr;
  ASSERT_EQ(Oci8().stmtPrepare2(svc, &stmt, err, Raw(sql), Length(sql), nullptr, 0,
                                oci::kNativeSyntax, oci::kDefault),
            kSuccess);
  oci::ub2 type = 0;
  ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, err),
            kSuccess);
  EXPECT_EQ(type, oci::kStmtSelect);
  oci::ub4 prefetch = 100;
  ASSERT_EQ(Oci8().attrSet(stmt, oci::kHtypeStmt, &prefetch, sizeof prefetch,
                           oci::kAttrPrefetchRows, err),
            kSuccess);
  ASSERT_EQ(Oci8().stmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, oci::kDefault), kSuccess);

  // Defined after the execute, as the module does: the prefetched rows wait.
  char name[16];
  oci::sb2 nameIndicator = 0;
  oci::ub2 nameLength = 0;
  oci::ub2 nameCode = 0;
  std::int32_t number = 0;
  oci::sb2 numberIndicator = 0;
  oci::Define* nameDefine = nullptr;
  oci::Define* numberDefine = nullptr;
  ASSERT_EQ(Oci8().defineByPos(stmt, &nameDefine, err, 1, name, sizeof name, oci::kSqltStr,
                               &nameIndicator, &nameLength, &nameCode, oci::kDefault),
            kSuccess);
  ASSERT_EQ(Oci8().defineByPos(stmt, &numberDefine, err, 2, &number, sizeof number, oci::kSqltInt,
                               &numberIndicator, nullptr, nullptr, oci::kDefault),
            kSuccess);
  EXPECT_NE(nameDefine, nullptr);
  EXPECT_NE(nameDefine, reinterpret_cast<oci::Define*>(numberDefine));
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 1, 2}));

  const long roundTrips = RoundTrips();
  std::vector<std::pair<std::string, int>> rows;
  oci::sword status = kSuccess;
  while ((status = Oci8().stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, oci::kDefault)) ==
         kSuccess) {
    EXPECT_EQ(nameIndicator, 0);
    EXPECT_EQ(nameLength, std::strlen(name));
    EXPECT_EQ(nameCode, 0);
    EXPECT_EQ(numberIndicator, 0);
    rows.emplace_back(name, number);
  }
  EXPECT_EQ(status, kNoData);
  EXPECT_EQ(ErrorOn(err).code, 1403);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int>>{
                      {"ACCOUNTING", 10}, {"RESEARCH", 20}, {"SALES", 30}, {"OPERATIONS", 40}}));
  EXPECT_EQ(RoundTrips(), roundTrips) << "the four rows came with the execute";
  oci::ub4 count = 0;
  oci::ub4 size = 0;
  ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &count, &size, oci::kAttrRowCount, err),
            kSuccess);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(size, sizeof count);
  EXPECT_EQ(Oci8().stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(err).code, 1002);

  EXPECT_EQ(Oci8().transCommit(svc, err, oci::kDefault), kSuccess);
  ASSERT_EQ(Oci8().stmtRelease(stmt, err, nullptr, 0, oci::kDefault), kSuccess);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 0, 0}));
  ASSERT_EQ(Oci8().logoff(svc, err), kSuccess);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 0, 0, 0}));
  ASSERT_EQ(Oci8().handleFree(err, oci::kHtypeError), kSuccess);
  ASSERT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), kSuccess);
  EXPECT_EQ(LiveHandles(), HandleCounts{});
}

TEST_F(CurrentCallsTest, FreeingTheEnvironmentFreesEverythingUnderIt) {
  CurrentSession session;
  ASSERT_EQ(session.logon, kSuccess);
  char buf[8];
  for (const char* sql : {"select dummy from dual", "select dname from dept"}) {
    oci::Stmt* stmt = session.Prepare(sql);
    ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
    ASSERT_EQ(session.DefineString(stmt, 1, buf, sizeof buf), kSuccess);
  }
  void* spare = nullptr;
  ASSERT_EQ(Oci8().handleAlloc(session.env, &spare, oci::kHtypeStmt, 0, nullptr), kSuccess);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 3, 2}));
  ASSERT_EQ(Oci8().handleFree(session.env, oci::kHtypeEnv), kSuccess);
  EXPECT_EQ(LiveHandles(), HandleCounts{});
  // The session ended with its service context.
  EXPECT_EQ(Oci8().logoff(session.svc, session.err), kInvalidHandle);
  session.logon = kError;
}

TEST_F(CurrentCallsTest, ExtraMemoryComesWithTheHandle) {
  oci::Env* env = nullptr;
  void* memory = nullptr;
  ASSERT_EQ(Oci8().envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 64, &memory),
            kSuccess);
  ASSERT_NE(memory, nullptr);
  std::memset(memory, 0x5A, 64);
  void* error = nullptr;
  void* errorMemory = reinterpret_cast<void*>(1);
  ASSERT_EQ(Oci8().handleAlloc(env, &error, oci::kHtypeError, 0, &errorMemory), kSuccess);
  EXPECT_EQ(errorMemory, nullptr);
  // More than can be had is refused, not a crash.
  constexpr std::size_t kTooMuch = SIZE_MAX;
  void* statement = nullptr;
  EXPECT_EQ(Oci8().handleAlloc(env, &statement, oci::kHtypeStmt, kTooMuch, &memory), kError);
  EXPECT_EQ(ErrorOn(env, oci::kHtypeEnv).code, 4030);
  oci::Env* second = nullptr;
  EXPECT_EQ(Oci8().envCreate(&second, 0, nullptr, nullptr, nullptr, nullptr, kTooMuch, &memory),
            kError);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 0, 0, 0}));
  EXPECT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), kSuccess);
}

TEST_F(CurrentCallsTest, LogonTakesItsPartsApart) {
  struct Case {
    const char* user;
    const char* password;
    const char* database;
    int code;  // 0: logged on
  };
  const Case cases[] = {
      {"scott", "tiger", "", 0},
      // User names are identifiers; passwords are compared with case.
      {"SCOTT", "tiger", "demo", 0},
      {"SCOTT", "TIGER", "demo", 1017},
      {"scott", "Tiger", "", 1017},
      {"scott", "tiger", "localhost:1521/demo", 0},
      {"scott", "tiger", "localhost/nosuch", 12514},
      {"", "", "demo", 1017},
      {"ops$kestrin", "", "", 1017},
      {"shop", "shop", "orcl.world", 0},
      {"scott", "lion", "", 1017},
      {"nobody", "tiger", "", 1017},
      {"scott/tiger", "", "", 1017},
      {"scott", "", "", 1005},
      {"scott", "tiger", "nowhere", 12154},
      {"scott", "tiger", "demo@x", 12154},
  };
  for (const Case& c : cases) {
    CurrentSession session(c.user, c.password, c.database);
    EXPECT_EQ(session.logon, c.code == 0 ? kSuccess : kError) << c.user << "@" << c.database;
    EXPECT_EQ(ErrorOn(session.err).code, c.code) << c.user << "@" << c.database;
    EXPECT_EQ(LiveHandles().services, c.code == 0 ? 1 : 0) << c.user;
  }
  const OracleError denied = [] {
    CurrentSession session("scott", "lion");
    return ErrorOn(session.err);
  }();
  EXPECT_EQ(denied.text, "ORA-01017: invalid username/password; logon denied\n");
}

TEST_F(CurrentCallsTest, NullsWithAndWithoutIndicator) {
  for (const bool withIndicator : {true, false}) {
    CurrentSession session;
    oci::Stmt* stmt = session.Prepare("select comm, ename from emp where ename = 'KING'");
    char comm[8];
    std::memset(comm, 'x', sizeof comm);
    char name[16] = {};
    oci::sb2 indicator = 0;
    oci::ub2 code = 0;
    ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
    ASSERT_EQ(session.DefineString(stmt, 1, comm, sizeof comm, withIndicator ? &indicator : nullptr,
                                   nullptr, &code),
              kSuccess);
    ASSERT_EQ(session.DefineString(stmt, 2, name, sizeof name), kSuccess);
    const oci::sword status = session.Fetch(stmt);
    EXPECT_STREQ(name, "KING") << "the rest of the row is fetched";
    EXPECT_EQ(comm[0], 'x') << "a NULL leaves the buffer as it was";
    EXPECT_EQ(code, 1405);
    if (withIndicator) {
      EXPECT_EQ(status, kSuccess);
      EXPECT_EQ(indicator, -1);
    } else {
      EXPECT_EQ(status, kError);
      EXPECT_EQ(ErrorOn(session.err).code, 1405);
    }
    EXPECT_EQ(session.Fetch(stmt), kNoData) << withIndicator;
    session.Release(stmt);
  }
}

TEST_F(CurrentCallsTest, StringsAreCutToTheBuffer) {
  struct Case {
    oci::sb4 size;
    const char* expected;
    oci::sb2 indicator;
    oci::ub2 code;
  };
  const Case cases[] = {
      {1, "", 10, 1406},        {2, "A", 10, 1406},       {10, "ACCOUNTIN", 10, 1406},
      {11, "ACCOUNTING", 0, 0}, {40, "ACCOUNTING", 0, 0},
  };
  CurrentSession session;
  for (const Case& c : cases) {
    char buf[64];
    std::memset(buf, 0x7F, sizeof buf);
    oci::sb2 indicator = 99;
    oci::ub2 length = 99;
    oci::ub2 code = 99;
    oci::Stmt* stmt = session.Prepare("select dname from dept where deptno = 10");
    ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
    ASSERT_EQ(session.DefineString(stmt, 1, buf, c.size, &indicator, &length, &code), kSuccess);
    EXPECT_EQ(session.Fetch(stmt), c.code == 0 ? kSuccess : kSuccessWithInfo) << c.size;
    EXPECT_EQ(ErrorOn(session.err).code, c.code == 0 ? 0 : 24345) << c.size;
    EXPECT_STREQ(buf, c.expected) << c.size;
    EXPECT_EQ(indicator, c.indicator) << c.size;
    EXPECT_EQ(length, std::strlen(c.expected)) << c.size;
    EXPECT_EQ(code, c.code) << c.size;
    for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buf; ++i) {
      ASSERT_EQ(buf[i], 0x7F) << "written past the buffer at " << i;
    }
    session.Release(stmt);
  }
}

TEST_F(CurrentCallsTest, ErrorsComeThroughErrorGet) {
  struct Case {
    const char* sql;
    oci::ub4 iters;
    int code;
    const char* text;
  };
  const Case cases[] = {
      {"selec * from dual", 1, 900, "ORA-00900: invalid SQL statement\n"},
      {"select * from nosuch", 0, 942, "ORA-00942: table or view does not exist\n"},
      {"select nosuch from dual", 0, 904, "ORA-00904: invalid column name\n"},
      {"create table dept (a number)", 1, 955,
       "ORA-00955: name is already used by an existing object\n"},
      {"create table t (a number)", 0, 24333, "ORA-24333: zero iteration count\n"},
      {"select * from dual", 1, 24374,
       "ORA-24374: define not done before fetch or execute and fetch\n"},
  };
  CurrentSession session;
  for (const Case& c : cases) {
    // The prepare is local: whatever is wrong shows at the execute.
    oci::Stmt* stmt = session.Prepare(c.sql);
    EXPECT_EQ(session.Execute(stmt, c.iters), kError) << c.sql;
    const OracleError error = ErrorOn(session.err);
    EXPECT_EQ(error.code, c.code) << c.sql;
    EXPECT_EQ(error.text, c.text) << c.sql;
    session.Release(stmt);
  }

  // One record only, and none after a call that went well.
  oci::Stmt* stmt = session.Prepare("select * from nosuch");
  ASSERT_EQ(session.Execute(stmt, 0), kError);
  oci::sb4 code = 0;
  char text[16];
  std::memset(text, 0x7F, sizeof text);
  auto* buffer = reinterpret_cast<oci::OraText*>(text);
  EXPECT_EQ(Oci8().errorGet(session.err, 2, nullptr, &code, buffer, 10, oci::kHtypeError), kNoData);
  EXPECT_EQ(Oci8().errorGet(session.err, 1, nullptr, &code, buffer, 10, oci::kHtypeError),
            kSuccess);
  EXPECT_EQ(code, 942);
  EXPECT_STREQ(text, "ORA-00942");
  for (std::size_t i = 10; i < sizeof text; ++i) {
    ASSERT_EQ(text[i], 0x7F) << "written past the buffer at " << i;
  }
  EXPECT_EQ(Oci8().errorGet(session.err, 1, nullptr, &code, nullptr, 0, oci::kHtypeError),
            kSuccess);
  EXPECT_EQ(Oci8().transCommit(session.svc, session.err, oci::kDefault), kSuccess);
  EXPECT_EQ(Oci8().errorGet(session.err, 1, nullptr, &code, buffer, 10, oci::kHtypeError), kNoData);
  SetOerhmsText(942, "ORA-00942: custom");
  ASSERT_EQ(session.Execute(stmt, 0), kError);
  EXPECT_EQ(ErrorOn(session.err).text, "ORA-00942: custom");
  session.Release(stmt);
}

TEST_F(CurrentCallsTest, HandlesThatNameNothingAreRefused) {
  CurrentSession session;
  ASSERT_EQ(session.logon, kSuccess);
  void* freedError = nullptr;
  ASSERT_EQ(Oci8().handleAlloc(session.env, &freedError, oci::kHtypeError, 0, nullptr), kSuccess);
  ASSERT_EQ(Oci8().handleFree(freedError, oci::kHtypeError), kSuccess);
  oci::Stmt* released = session.Prepare("select * from dual");
  ASSERT_EQ(session.Release(released), kSuccess);
  auto* lostErr = static_cast<oci::Error*>(freedError);
  auto* bogus = reinterpret_cast<void*>(0x12345);
  oci::Stmt* stmt = session.Prepare("select * from dual");
  char buf[8];
  oci::ub4 value = 0;
  void* out = nullptr;
  oci::SvcCtx* svc = nullptr;
  oci::Env* env = session.env;
  oci::Error* err = session.err;
  struct Case {
    const char* what;
    std::function<oci::sword()> call;
  };
  const auto& c8 = Oci8();
  const Case cases[] = {
      {"env create into null",
       [&] { return c8.envCreate(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr); }},
      {"alloc under a bogus parent",
       [&] { return c8.handleAlloc(bogus, &out, oci::kHtypeError, 0, nullptr); }},
      {"alloc under an error handle",
       [&] { return c8.handleAlloc(err, &out, oci::kHtypeError, 0, nullptr); }},
      {"alloc a define", [&] { return c8.handleAlloc(env, &out, oci::kHtypeDefine, 0, nullptr); }},
      {"alloc into null",
       [&] { return c8.handleAlloc(env, nullptr, oci::kHtypeError, 0, nullptr); }},
      {"free null", [&] { return c8.handleFree(nullptr, oci::kHtypeEnv); }},
      {"free twice", [&] { return c8.handleFree(lostErr, oci::kHtypeError); }},
      {"free as another type", [&] { return c8.handleFree(env, oci::kHtypeError); }},
      {"logon with a freed error handle",
       [&] { return c8.logon(env, lostErr, &svc, Raw("scott"), 5, Raw("tiger"), 5, nullptr, 0); }},
      {"logon under a bogus env",
       [&] {
         return c8.logon(static_cast<oci::Env*>(bogus), err, &svc, Raw("scott"), 5, Raw("tiger"), 5,
                         nullptr, 0);
       }},
      {"logon into null",
       [&] { return c8.logon(env, err, nullptr, Raw("scott"), 5, Raw("tiger"), 5, nullptr, 0); }},
      {"prepare with a freed error handle",
       [&] {
         oci::Stmt* s = nullptr;
         return c8.stmtPrepare2(session.svc, &s, lostErr, Raw("select 1 from dual"), 18, nullptr, 0,
                                oci::kNativeSyntax, 0);
       }},
      {"prepare on a statement as service",
       [&] {
         oci::Stmt* s = nullptr;
         return c8.stmtPrepare2(reinterpret_cast<oci::SvcCtx*>(stmt), &s, err,
                                Raw("select 1 from dual"), 18, nullptr, 0, oci::kNativeSyntax, 0);
       }},
      {"execute a released statement",
       [&] { return c8.stmtExecute(session.svc, released, err, 0, 0, nullptr, nullptr, 0); }},
      {"define on a released statement",
       [&] {
         return c8.defineByPos(released, nullptr, err, 1, buf, sizeof buf, oci::kSqltStr, nullptr,
                               nullptr, nullptr, 0);
       }},
      {"fetch a released statement",
       [&] { return c8.stmtFetch2(released, err, 1, oci::kFetchNext, 0, 0); }},
      {"release twice", [&] { return c8.stmtRelease(released, err, nullptr, 0, 0); }},
      {"release with a freed error handle",
       [&] { return c8.stmtRelease(stmt, lostErr, nullptr, 0, 0); }},
      {"attribute of a statement named as a service",
       [&] {
         return c8.attrGet(stmt, oci::kHtypeSvcCtx, &value, nullptr, oci::kAttrRowCount, err);
       }},
      {"attribute set on a released statement",
       [&] {
         return c8.attrSet(released, oci::kHtypeStmt, &value, 4, oci::kAttrPrefetchRows, err);
       }},
      {"commit on null", [&] { return c8.transCommit(nullptr, err, 0); }},
      {"logoff of a bogus service",
       [&] { return c8.logoff(static_cast<oci::SvcCtx*>(bogus), err); }},
      {"error of a freed handle",
       [&] { return c8.errorGet(lostErr, 1, nullptr, nullptr, nullptr, 0, oci::kHtypeError); }},
      {"error of an error handle named as env",
       [&] { return c8.errorGet(err, 1, nullptr, nullptr, nullptr, 0, oci::kHtypeEnv); }},
      {"error of a statement",
       [&] { return c8.errorGet(stmt, 1, nullptr, nullptr, nullptr, 0, oci::kHtypeStmt); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), kInvalidHandle) << c.what;
  }
  EXPECT_EQ(svc, nullptr);
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 1, 0}));

  // After a reset nothing from before names anything.
  Reset();
  EXPECT_EQ(session.Execute(stmt, 0), kInvalidHandle);
  EXPECT_EQ(Oci8().logoff(session.svc, session.err), kInvalidHandle);
  EXPECT_EQ(Oci8().handleFree(session.env, oci::kHtypeEnv), kInvalidHandle);
  session.logon = kError;
}

TEST_F(CurrentCallsTest, IterationsArraysAndDescribing) {
  ASSERT_EQ(Execute("scott", "create table t (a number)"), 0);
  CurrentSession session;

  // A query executed with one iteration hands its first row at once.
  oci::Stmt* stmt = session.Prepare("select dname from dept order by deptno");
  char names[3][12] = {};
  oci::sb2 indicators[3] = {7, 7, 7};
  ASSERT_EQ(session.DefineString(stmt, 1, names[0], sizeof names[0], indicators), kSuccess);
  ASSERT_EQ(session.Execute(stmt, 1), kSuccess);
  EXPECT_STREQ(names[0], "ACCOUNTING");
  // An array fetch: three rows into three elements, then the one left.
  ASSERT_EQ(session.Fetch(stmt, 3), kSuccess);
  EXPECT_STREQ(names[0], "RESEARCH");
  EXPECT_STREQ(names[1], "SALES");
  EXPECT_STREQ(names[2], "OPERATIONS");
  EXPECT_EQ(indicators[2], 0);
  std::memset(names, 0, sizeof names);
  EXPECT_EQ(session.Fetch(stmt, 3), kNoData);
  EXPECT_STREQ(names[0], "");
  oci::ub4 count = 0;
  ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &count, nullptr, oci::kAttrRowCount, session.err),
            kSuccess);
  EXPECT_EQ(count, 4u);
  session.Release(stmt);

  // Fetches that are not served: another orientation; after a cancel.
  stmt = session.Prepare("select dname from dept");
  ASSERT_EQ(session.DefineString(stmt, 1, names[0], sizeof names[0], indicators), kSuccess);
  ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
  EXPECT_EQ(Oci8().stmtFetch2(stmt, session.err, 1, 0x04, 0, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 24391);
  EXPECT_EQ(session.Fetch(stmt, 0), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1002);
  session.Release(stmt);

  // Any other statement runs once per iteration.
  stmt = session.Prepare("insert into t values (7)");
  oci::ub2 type = 0;
  ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, session.err),
            kSuccess);
  EXPECT_EQ(type, 4) << "OCI_STMT_INSERT";
  ASSERT_EQ(session.Execute(stmt, 2), kSuccess);
  ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &count, nullptr, oci::kAttrRowCount, session.err),
            kSuccess);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(session.Fetch(stmt), kError) << "not a query";
  session.Release(stmt);
  EXPECT_EQ(QueryRows("scott", "select a from t").size(), 2u);

  // Describing only checks the statement and runs nothing.
  stmt = session.Prepare("delete from t");
  EXPECT_EQ(session.Execute(stmt, 0, oci::kDescribeOnly), kSuccess);
  EXPECT_EQ(QueryRows("scott", "select a from t").size(), 2u);
  session.Release(stmt);
  stmt = session.Prepare("select * from nosuch");
  EXPECT_EQ(session.Execute(stmt, 0, oci::kDescribeOnly), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 942);
  session.Release(stmt);
  stmt = session.Prepare("select dummy from dual");
  ASSERT_EQ(session.DefineString(stmt, 1, names[0], sizeof names[0], indicators), kSuccess);
  EXPECT_EQ(session.Execute(stmt, 0, oci::kDescribeOnly), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 24338) << "described, never executed";
  session.Release(stmt);
}

TEST_F(CurrentCallsTest, StatementTypesFromTheFirstKeyword) {
  struct Case {
    const char* sql;
    oci::ub2 type;
  };
  const Case cases[] = {
      {"select * from dual", oci::kStmtSelect},
      {"  /* hint */ -- note\n (SELECT 1 from dual)", oci::kStmtSelect},
      {"update t set a = 1", 2},
      {"delete from t", 3},
      {"Insert into t values (1)", 4},
      {"create table x (a number)", 5},
      {"drop table x", 6},
      {"alter table x add (b number)", 7},
      {"begin null; end;", 8},
      {"declare x number; begin null; end;", 9},
      {"call p()", 10},
      {"explain plan for select * from dual", 15},
      {"merge into t using s on (t.a = s.a) when matched then update set b = 1", 16},
      {"rollback", 17},
      {"commit", 21},
      {"selec * from dual", 0},
      {"", 0},
  };
  CurrentSession session;
  for (const Case& c : cases) {
    oci::Stmt* stmt = session.Prepare(c.sql);
    oci::ub2 type = 99;
    oci::ub4 size = 0;
    ASSERT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &type, &size, oci::kAttrStmtType, session.err),
              kSuccess);
    EXPECT_EQ(type, c.type) << c.sql;
    EXPECT_EQ(size, sizeof type);
    session.Release(stmt);
  }
}

TEST_F(CurrentCallsTest, AttributesItDoesNotKnow) {
  CurrentSession session;
  oci::Stmt* stmt = session.Prepare("select * from dual");
  oci::ub4 value = 5;
  EXPECT_EQ(Oci8().attrSet(stmt, oci::kHtypeStmt, &value, 4, oci::kAttrRowCount, session.err),
            kError);
  EXPECT_EQ(ErrorOn(session.err).code, 24315);
  EXPECT_EQ(Oci8().attrGet(session.svc, oci::kHtypeSvcCtx, &value, nullptr, oci::kAttrRowCount,
                           session.err),
            kError);
  EXPECT_EQ(ErrorOn(session.err).code, 24315);
  EXPECT_EQ(Oci8().attrSet(stmt, oci::kHtypeStmt, nullptr, 4, oci::kAttrPrefetchRows, session.err),
            kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1009);
  ASSERT_EQ(Oci8().attrSet(stmt, oci::kHtypeStmt, &value, 4, oci::kAttrPrefetchMemory, session.err),
            kSuccess);
  oci::ub4 read = 0;
  ASSERT_EQ(
      Oci8().attrGet(stmt, oci::kHtypeStmt, &read, nullptr, oci::kAttrPrefetchMemory, session.err),
      kSuccess);
  EXPECT_EQ(read, 5u);
  ASSERT_EQ(
      Oci8().attrGet(stmt, oci::kHtypeStmt, &read, nullptr, oci::kAttrPrefetchRows, session.err),
      kSuccess);
  EXPECT_EQ(read, 1u) << "a client library prefetches one row unless told";
  session.Release(stmt);
}

TEST_F(CurrentCallsTest, DefinesItRefuses) {
  CurrentSession session;
  oci::Stmt* stmt = session.Prepare("select dummy from dual");
  char buf[8];
  std::int32_t number = 0;
  EXPECT_EQ(session.DefineString(stmt, 0, buf, sizeof buf), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1007);
  EXPECT_EQ(Oci8().defineByPos(stmt, nullptr, session.err, 1, &number, 3, oci::kSqltInt, nullptr,
                               nullptr, nullptr, oci::kDefault),
            kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1460);
  // Beyond the select list: known once executed, else found by the fetch.
  ASSERT_EQ(session.DefineString(stmt, 2, buf, sizeof buf), kSuccess);
  ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1007);
  EXPECT_EQ(session.DefineString(stmt, 3, buf, sizeof buf), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 1007);
  session.Release(stmt);
  EXPECT_EQ(LiveHandles().defines, 0);
}

// Runs every current call once, as a client that checks nothing would;
// gives each call's status in order.
std::vector<std::pair<std::string, oci::sword>> RunEveryCurrentCall() {
  std::vector<std::pair<std::string, oci::sword>> results;
  const auto& c8 = Oci8();
  oci::Env* env = nullptr;
  results.emplace_back("OCIEnvCreate",
                       c8.envCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  void* error = nullptr;
  results.emplace_back("OCIHandleAlloc", c8.handleAlloc(env, &error, oci::kHtypeError, 0, nullptr));
  auto* err = static_cast<oci::Error*>(error);
  oci::SvcCtx* svc = nullptr;
  results.emplace_back("OCILogon",
                       c8.logon(env, err, &svc, Raw("scott"), 5, Raw("tiger"), 5, nullptr, 0));
  oci::Stmt* stmt = nullptr;
  results.emplace_back("OCIStmtPrepare2",
                       c8.stmtPrepare2(svc, &stmt, err, Raw("select dummy from dual"), 22, nullptr,
                                       0, oci::kNativeSyntax, 0));
  oci::ub4 rows = 10;
  results.emplace_back("OCIAttrSet",
                       c8.attrSet(stmt, oci::kHtypeStmt, &rows, 4, oci::kAttrPrefetchRows, err));
  results.emplace_back("OCIStmtExecute", c8.stmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, 0));
  char buf[8];
  oci::sb2 indicator = 0;
  results.emplace_back("OCIDefineByPos",
                       c8.defineByPos(stmt, nullptr, err, 1, buf, sizeof buf, oci::kSqltStr,
                                      &indicator, nullptr, nullptr, 0));
  results.emplace_back("OCIStmtFetch2", c8.stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, 0));
  oci::ub4 count = 0;
  results.emplace_back("OCIAttrGet",
                       c8.attrGet(stmt, oci::kHtypeStmt, &count, nullptr, oci::kAttrRowCount, err));
  results.emplace_back("OCITransCommit", c8.transCommit(svc, err, 0));
  results.emplace_back("OCIStmtRelease", c8.stmtRelease(stmt, err, nullptr, 0, 0));
  results.emplace_back("OCILogoff", c8.logoff(svc, err));
  // Nothing failed, so there is no record: OCI_NO_DATA is this call's success.
  const oci::sword record = c8.errorGet(err, 1, nullptr, nullptr, nullptr, 0, oci::kHtypeError);
  results.emplace_back("OCIErrorGet", record == kNoData ? kSuccess : record);
  results.emplace_back("OCIHandleFree", c8.handleFree(err, oci::kHtypeError));
  results.emplace_back("OCIHandleFree", c8.handleFree(env, oci::kHtypeEnv));
  return results;
}

TEST_F(CurrentCallsTest, EachCallFailsAtTheInjectedOccurrence) {
  for (const char* name : kCurrentCallNames) {
    Reset();
    int uses = 0;
    for (const auto& [call, status] : RunEveryCurrentCall()) {
      EXPECT_EQ(status, kSuccess) << "first round, " << call;
      uses += call == name ? 1 : 0;
    }
    // The first use of the call in the second round fails.
    InjectFailure(name, uses + 1, 3113);
    for (const auto& [call, status] : RunEveryCurrentCall()) {
      if (call == name) {
        EXPECT_EQ(status, kError) << name;
        break;
      }
      EXPECT_EQ(status, kSuccess) << call << " before " << name;
    }
    for (const auto& [call, status] : RunEveryCurrentCall()) {
      EXPECT_EQ(status, kSuccess) << "third round, " << call << " with " << name << " injected";
    }
    EXPECT_EQ(LiveHandles(), HandleCounts{}) << name;
  }
}

TEST_F(CurrentCallsTest, InjectedFailuresLeaveTheirError) {
  InjectFailure("ocienvcreate", 1, 1034);
  oci::Env* env = nullptr;
  EXPECT_EQ(Oci8().envCreate(&env, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr), kError);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(ErrorOn(env, oci::kHtypeEnv).text, "ORA-01034: ORACLE not available\n");
  EXPECT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), kSuccess);

  InjectFailure("OCIStmtExecute", 1, 3113);
  InjectFailure("OCIStmtFetch2", 1, 1403);
  CurrentSession session;
  oci::Stmt* stmt = session.Prepare("select dname from dept order by deptno");
  char buf[16];
  ASSERT_EQ(session.DefineString(stmt, 1, buf, sizeof buf), kSuccess);
  EXPECT_EQ(session.Execute(stmt, 0), kError);
  EXPECT_EQ(ErrorOn(session.err).text, "ORA-03113: end-of-file on communication channel\n");
  ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kNoData) << "an injected end of the rows";
  EXPECT_EQ(ErrorOn(session.err).code, 1403);
  ASSERT_EQ(session.Fetch(stmt), kSuccess) << "no row was consumed";
  EXPECT_STREQ(buf, "ACCOUNTING");
  session.Release(stmt);
}

TEST_F(CurrentCallsTest, CallLogRecordsArguments) {
  {
    CurrentSession session("scott", "tiger", "demo");
    oci::Stmt* stmt = session.Prepare("select dummy from dual");
    char buf[16];
    session.DefineString(stmt, 1, buf, sizeof buf);
    session.Release(stmt);
  }
  std::vector<std::string> names;
  for (const CallRecord& r : CallLog()) {
    names.push_back(r.name);
    if (r.name == "OCILogon") {
      EXPECT_EQ(r.user, "scott");
      EXPECT_EQ(r.database, "demo");
    } else if (r.name == "OCIStmtPrepare2") {
      EXPECT_EQ(r.sql, "select dummy from dual");
    } else if (r.name == "OCIDefineByPos") {
      EXPECT_EQ(r.position, 1);
      EXPECT_EQ(r.bufferLength, 16);
      EXPECT_EQ(r.type, oci::kSqltStr);
    }
    EXPECT_EQ(r.result, kSuccess) << r.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"OCIEnvCreate", "OCIHandleAlloc", "OCILogon",
                                             "OCIStmtPrepare2", "OCIDefineByPos", "OCIStmtRelease",
                                             "OCILogoff", "OCIHandleFree", "OCIHandleFree"}));
}

TEST_F(CurrentCallsTest, BothSetsShareTheDatabase) {
  SimSession v7;
  ASSERT_EQ(v7.Run("create table shared_t (a varchar2(10))"), 0);
  ASSERT_EQ(v7.Run("insert into shared_t values ('v7')"), 0);
  CurrentSession current;
  const CurrentFetched fetched = current.Query("select a from shared_t", 1);
  EXPECT_EQ(fetched.status, kSuccess);
  EXPECT_EQ(fetched.rows, (std::vector<std::vector<std::string>>{{"v7"}}));
}

// A logon in steps, as a client logs "/@alias" on: a server attached to the
// alias, the server and the session set on a service context, the session
// begun with external credentials as the user identified externally; then
// ended, detached and every handle given back. Each server step is a round
// trip.
TEST_F(CurrentCallsTest, ExternalCredentialsLogOnTheUserIdentifiedExternally) {
  oci::Env* env = nullptr;
  ASSERT_EQ(Oci8().envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
            kSuccess);
  const auto alloc = [&](oci::ub4 type) {
    void* handle = nullptr;
    EXPECT_EQ(Oci8().handleAlloc(env, &handle, type, 0, nullptr), kSuccess) << type;
    return handle;
  };
  auto* err = static_cast<oci::Error*>(alloc(oci::kHtypeError));
  auto* srv = static_cast<oci::Server*>(alloc(oci::kHtypeServer));
  auto* svc = static_cast<oci::SvcCtx*>(alloc(oci::kHtypeSvcCtx));
  auto* usr = static_cast<oci::Session*>(alloc(oci::kHtypeSession));
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 1, 1, 0, 0, 1, 1}));

  // Not attached yet: the session cannot begin.
  ASSERT_EQ(Oci8().attrSet(svc, oci::kHtypeSvcCtx, srv, 0, oci::kAttrServer, err), kSuccess);
  ASSERT_EQ(Oci8().attrSet(svc, oci::kHtypeSvcCtx, usr, 0, oci::kAttrSession, err), kSuccess);
  EXPECT_EQ(Oci8().sessionBegin(svc, err, usr, oci::kCredExt, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(err).code, 24327);
  EXPECT_EQ(Oci8().serverAttach(srv, err, Raw("nowhere"), 7, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(err).code, 12154);
  EXPECT_EQ(RoundTrips(), 0);

  ASSERT_EQ(Oci8().serverAttach(srv, err, Raw("demo"), 4, oci::kDefault), kSuccess);
  ASSERT_EQ(Oci8().sessionBegin(svc, err, usr, oci::kCredExt, oci::kDefault), kSuccess);
  EXPECT_EQ(RoundTrips(), 2);
  {
    // The session works as any other: its user is the one identified externally.
    oci::Stmt* stmt = nullptr;
    ASSERT_EQ(Oci8().stmtPrepare2(svc, &stmt, err, Raw("select user from dual"), 21, nullptr, 0,
                                  oci::kNativeSyntax, oci::kDefault),
              kSuccess);
    char user[32] = {};
    oci::Define* define = nullptr;
    ASSERT_EQ(Oci8().stmtExecute(svc, stmt, err, 0, 0, nullptr, nullptr, oci::kDefault), kSuccess);
    ASSERT_EQ(Oci8().defineByPos(stmt, &define, err, 1, user, sizeof user, oci::kSqltStr, nullptr,
                                 nullptr, nullptr, oci::kDefault),
              kSuccess);
    ASSERT_EQ(Oci8().stmtFetch2(stmt, err, 1, oci::kFetchNext, 0, oci::kDefault), kSuccess);
    EXPECT_STREQ(user, "OPS$KESTRIN");
    EXPECT_EQ(Oci8().transCommit(svc, err, oci::kDefault), kSuccess);
    ASSERT_EQ(Oci8().stmtRelease(stmt, err, nullptr, 0, oci::kDefault), kSuccess);
  }
  EXPECT_EQ(Oci8().sessionBegin(svc, err, usr, oci::kCredExt, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(err).code, 24313) << "begun already";

  const long before = RoundTrips();
  EXPECT_EQ(Oci8().sessionEnd(svc, err, usr, oci::kDefault), kSuccess);
  EXPECT_EQ(Oci8().serverDetach(srv, err, oci::kDefault), kSuccess);
  EXPECT_EQ(RoundTrips(), before + 2);
  EXPECT_EQ(Oci8().transCommit(svc, err, oci::kDefault), kError);
  EXPECT_EQ(ErrorOn(err).code, 1012) << "no session any more";
  for (auto [handle, type] : {std::pair<void*, oci::ub4>{usr, oci::kHtypeSession},
                              {svc, oci::kHtypeSvcCtx},
                              {srv, oci::kHtypeServer},
                              {err, oci::kHtypeError}}) {
    EXPECT_EQ(Oci8().handleFree(handle, type), kSuccess) << type;
  }
  EXPECT_EQ(LiveHandles(), (HandleCounts{1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), kSuccess);
}

// External credentials without a user identified externally are refused;
// a session begun with a user name and password compares the password with
// case, as OCILogon does.
TEST_F(CurrentCallsTest, SessionsBegunWithEitherKindOfCredentials) {
  struct Case {
    bool external;  // OCI_CRED_EXT, else OCI_CRED_RDBMS with the user and password
    const char* user;
    const char* password;
    bool identifiedExternally;
    int code;
  };
  const Case cases[] = {
      {true, "", "", true, 0},
      {true, "", "", false, 1017},
      {false, "SCOTT", "tiger", true, 0},
      {false, "scott", "TIGER", true, 1017},
      {false, "ops$kestrin", "", true, 1017},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(SetIdentifiedExternally("ops$kestrin", c.identifiedExternally), 0);
    oci::Env* env = nullptr;
    Oci8().envCreate(&env, oci::kDefault, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    void* handles[4] = {};
    const oci::ub4 types[4] = {oci::kHtypeError, oci::kHtypeServer, oci::kHtypeSvcCtx,
                               oci::kHtypeSession};
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(Oci8().handleAlloc(env, &handles[i], types[i], 0, nullptr), kSuccess);
    auto* err = static_cast<oci::Error*>(handles[0]);
    auto* svc = static_cast<oci::SvcCtx*>(handles[2]);
    auto* usr = static_cast<oci::Session*>(handles[3]);
    ASSERT_EQ(Oci8().serverAttach(static_cast<oci::Server*>(handles[1]), err, Raw("localhost/demo"),
                                  14, oci::kDefault),
              kSuccess);
    ASSERT_EQ(Oci8().attrSet(svc, oci::kHtypeSvcCtx, handles[1], 0, oci::kAttrServer, err),
              kSuccess);
    ASSERT_EQ(Oci8().attrSet(usr, oci::kHtypeSession, const_cast<char*>(c.user), Length(c.user),
                             oci::kAttrUsername, err),
              kSuccess);
    ASSERT_EQ(Oci8().attrSet(usr, oci::kHtypeSession, const_cast<char*>(c.password),
                             Length(c.password), oci::kAttrPassword, err),
              kSuccess);
    const oci::sword status = Oci8().sessionBegin(
        svc, err, usr, c.external ? oci::kCredExt : oci::kCredRdbms, oci::kDefault);
    EXPECT_EQ(status, c.code == 0 ? kSuccess : kError) << c.user << c.external;
    EXPECT_EQ(ErrorOn(err).code, c.code) << c.user << c.external;
    // Freeing the environment ends the session and detaches the server.
    EXPECT_EQ(Oci8().handleFree(env, oci::kHtypeEnv), kSuccess);
    EXPECT_EQ(LiveHandles(), HandleCounts{});
  }
}

// A call that refuses a handle leaves the error handle as it was: what is
// there still belongs to the call before it.
TEST_F(CurrentCallsTest, ACallThatRefusesAHandleKeepsTheRecordBeforeIt) {
  CurrentSession session;
  oci::Stmt* stmt = session.Prepare("select * from dual");
  session.Release(stmt);
  oci::Stmt* failing = session.Prepare("select * from nosuch");
  ASSERT_EQ(session.Execute(failing, 0), kError);
  ASSERT_EQ(ErrorOn(session.err).code, 942);
  // The first statement is gone: each call that names it is refused.
  EXPECT_EQ(session.Execute(stmt, 0), kInvalidHandle);
  EXPECT_EQ(session.Fetch(stmt), kInvalidHandle);
  oci::ub2 type = 0;
  EXPECT_EQ(Oci8().attrGet(stmt, oci::kHtypeStmt, &type, nullptr, oci::kAttrStmtType, session.err),
            kInvalidHandle);
  EXPECT_EQ(ErrorOn(session.err).code, 942);
  // A call whose handles are good clears it.
  EXPECT_EQ(Oci8().transCommit(session.svc, session.err, oci::kDefault), kSuccess);
  EXPECT_EQ(ErrorOn(session.err).code, 0);
  session.Release(failing);
}

// A fetch from a statement never executed is ORA-24338.
TEST_F(CurrentCallsTest, AFetchBeforeAnyExecuteIsNotExecuted) {
  CurrentSession session;
  oci::Stmt* stmt = session.Prepare("select dname from dept");
  char name[16] = {};
  ASSERT_EQ(session.DefineString(stmt, 1, name, sizeof name), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kError);
  EXPECT_EQ(ErrorOn(session.err).code, 24338);
  ASSERT_EQ(session.Execute(stmt, 0), kSuccess);
  EXPECT_EQ(session.Fetch(stmt), kSuccess);
  EXPECT_STREQ(name, "ACCOUNTING");
  session.Release(stmt);
}

}  // namespace
}  // namespace testing
}  // namespace kestrin::sim
