// The module's operations over the current call set, through whole commands
// and single operations against the recording fake of that set: every call
// with every argument, the results the module relies on, and every handle
// given back.
#include "oracle/CurrentClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fakes/FakeCurrentOci.h"
#include "oracle/Session.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

using Lines = std::vector<std::string>;

const char* const kPlanQuery = "CONNECT BY prior id = parent_id";
const char* const kIndexQuery = "from dba_ind_columns";

class CurrentClientTest : public ::testing::Test {
 protected:
  FakeCurrentOci oci;
  TestModule t{oci.Calls()};

  void SetUp() override {
    RunState& s = t.State();
    s.SettingsLoaded = 1;
    s.AutoDisconnect = 1;
    s.BuildIfNotExist = 1;
    SetText(s.User, "scott");
    SetText(s.PlanTable, "plan_table");
    t.host.SelectLines({"select *", "from emp"});
    oci.RowsFor(kPlanQuery, {{"SELECT STATEMENT  "}, {"  TABLE ACCESS FULL EMP "}});
    oci.RowsFor(
        kIndexQuery,
        {{"Table SCOTT.EMP: ", 30001}, {"PK_EMP: EMPNO", 1}, {" (NORMAL,UNIQUE,VALID)", 30000}});
  }

  // The lines of the calls that carry `sql` (by a piece of it) from its
  // prepare to the statement's release.
  Lines StatementLines(const std::string& piece) const {
    Lines out;
    bool in = false;
    for (const std::string& line : oci.lines) {
      if (line.rfind("OCIStmtPrepare2", 0) == 0)
        in = line.find(piece) != std::string::npos;
      if (in)
        out.push_back(line);
      if (in && line.rfind("OCIStmtRelease", 0) == 0)
        in = false;
    }
    return out;
  }

  std::string ViewerContent() const {
    const auto viewers = t.host.Of(HostCall::Viewer);
    return viewers.empty() ? "" : viewers[0].fileContent;
  }

  std::vector<std::string> LastBoxItems() const { return t.host.Boxes().back().items; }
};

// The Oracle error boxes the host was shown (warning colours, lines left).
std::size_t ErrorBoxes(const FakeHost& host) {
  const auto boxes = host.Boxes();
  return static_cast<std::size_t>(
      std::count_if(boxes.begin(), boxes.end(), [](const auto& box) { return box.flags == 0x11; }));
}

std::string Sql(const std::string& line) {
  const std::size_t from = line.find(" sql=") + 5;
  return line.substr(from, line.find(" key=") - from);
}

// A whole default command: the environment once, the logon with the connect
// string split, each statement prepared in native syntax, queries executed
// with no iterations after their prefetch is set, other statements once,
// defines with indicators, a commit with each statement the version-7 calls
// commit after (OCI_COMMIT_ON_SUCCESS, no OCITransCommit of its own), every
// statement released, and at the end the session and its error handle gone.
TEST_F(CurrentClientTest, ADefaultCommandMakesExactlyTheseCalls) {
  SetText(t.State().Alias, "demo");
  SetText(t.State().Password, "tiger");
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  ASSERT_EQ(t.host.Of(HostCall::Viewer).size(), 1u) << testing::PrintToString(oci.lines);

  const Lines& l = oci.lines;
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "OCIEnvCreate mode=0 allocators=null extra=0 user=null");
  EXPECT_EQ(l[1], "OCIHandleAlloc parent=env type=2 extra=0 user=null");
  EXPECT_EQ(l[2], "OCILogon env=env err=err1 user=scott password=tiger db=demo");

  // The create, the explain, the delete: once each; the create and the
  // delete commit with their execute.
  const std::string create = Sql(StatementLines("CREATE TABLE plan_table")[0]);
  EXPECT_EQ(StatementLines("CREATE TABLE plan_table"),
            (Lines{"OCIStmtPrepare2 svc=svc1 err=err1 sql=" + create +
                       " key=null keylen=0 language=1 mode=0",
                   "OCIAttrGet stmt1 type=4 size=null attribute=24 err=err1",
                   "OCIStmtExecute svc=svc1 stmt1 err=err1 iters=1 rowoff=0 snapshots=null,null "
                   "mode=32",
                   "OCIStmtRelease stmt1 err=err1 key=null keylen=0 mode=0"}));
  const Lines explain = StatementLines("explain plan");
  ASSERT_EQ(explain.size(), 4u);
  EXPECT_EQ(explain[2],
            "OCIStmtExecute svc=svc1 stmt2 err=err1 iters=1 rowoff=0 snapshots=null,null mode=0");

  // Both queries: prefetch set before the execute, no iterations, the
  // defines after it with indicator, length and code, then fetches to the
  // end.
  const Lines plan = StatementLines(kPlanQuery);
  EXPECT_EQ(Lines(plan.begin() + 1, plan.end()),
            (Lines{"OCIAttrGet stmt3 type=4 size=null attribute=24 err=err1",
                   "OCIAttrSet stmt3 type=4 value=256 size=4 attribute=11 err=err1",
                   "OCIStmtExecute svc=svc1 stmt3 err=err1 iters=0 rowoff=0 snapshots=null,null "
                   "mode=0",
                   "OCIDefineByPos stmt3 err=err1 position=1 size=32000 type=5 value=set "
                   "indicator=set length=set code=set mode=0",
                   "OCIStmtFetch2 stmt3 err=err1 rows=1 orientation=2 offset=0 mode=0",
                   "OCIStmtFetch2 stmt3 err=err1 rows=1 orientation=2 offset=0 mode=0",
                   "OCIStmtFetch2 stmt3 err=err1 rows=1 orientation=2 offset=0 mode=0",
                   "OCIStmtRelease stmt3 err=err1 key=null keylen=0 mode=0"}));
  const Lines index = StatementLines(kIndexQuery);
  EXPECT_EQ(Lines(index.begin() + 1, index.begin() + 6),
            (Lines{"OCIAttrGet stmt4 type=4 size=null attribute=24 err=err1",
                   "OCIAttrSet stmt4 type=4 value=256 size=4 attribute=11 err=err1",
                   "OCIStmtExecute svc=svc1 stmt4 err=err1 iters=0 rowoff=0 snapshots=null,null "
                   "mode=0",
                   "OCIDefineByPos stmt4 err=err1 position=2 size=4 type=3 value=set "
                   "indicator=set length=set code=set mode=0",
                   "OCIDefineByPos stmt4 err=err1 position=3 size=32000 type=5 value=set "
                   "indicator=set length=set code=set mode=0"}));
  EXPECT_EQ(index.size(), 1u + 5u + 4u + 1u);  // four fetches, the last one empty

  EXPECT_EQ(StatementLines("delete from plan_table")[2],
            "OCIStmtExecute svc=svc1 stmt5 err=err1 iters=1 rowoff=0 snapshots=null,null "
            "mode=32");
  EXPECT_EQ(StatementLines("delete from plan_table").size(), 4u);
  EXPECT_EQ(oci.Count("OCITransCommit"), 0);
  EXPECT_EQ(oci.Count("OCIErrorGet"), 0);
  EXPECT_EQ(Lines(l.end() - 2, l.end()),
            (Lines{"OCILogoff svc=svc1 err=err1", "OCIHandleFree err1 type=2"}));
  // Only the environment is left, for the next command.
  EXPECT_EQ(oci.LiveHandles(), 1);
  EXPECT_NE(ViewerContent().find("SELECT STATEMENT  \r\n  TABLE ACCESS FULL EMP \r\n\r\n"
                                 "Table SCOTT.EMP: \r\nPK_EMP: EMPNO (NORMAL,UNIQUE,VALID)\r\n"),
            std::string::npos);
  t.module->Shutdown();
  EXPECT_EQ(oci.LiveHandles(), 0);
}

// How a client splits the connect string: the alias after the last "@", the
// password after the first "/" before it.
TEST_F(CurrentClientTest, TheConnectStringIsSplitAsAClientSplitsIt) {
  struct Case {
    const char* connect;
    const char* logon;
  };
  const Case cases[] = {
      {"scott", "user=scott password= db="},
      {"scott/tiger", "user=scott password=tiger db="},
      {"scott@demo", "user=scott password= db=demo"},
      {"scott/tiger@dbhost:1521/ORCLPDB1", "user=scott password=tiger db=dbhost:1521/ORCLPDB1"},
      {"scott/ti@ger@demo", "user=scott password=ti@ger db=demo"},
      {"scott/a/b@demo", "user=scott password=a/b db=demo"},
      {"scott/@demo", "user=scott password= db=demo"},
  };
  for (const Case& c : cases) {
    oci.lines.clear();
    EXPECT_EQ(t.module->Oracle().Logon(t.State().Session, c.connect), 0);
    t.module->Oracle().Logoff(t.State().Session);
    const auto logon = std::find_if(oci.lines.begin(), oci.lines.end(), [](const std::string& x) {
      return x.rfind("OCILogon", 0) == 0;
    });
    ASSERT_NE(logon, oci.lines.end());
    EXPECT_EQ(logon->substr(logon->find("user=")), c.logon) << c.connect;
  }
  EXPECT_EQ(oci.LiveHandles(), 1);
}

// The logon's error number and Oracle's own text in the logon box; the
// error handle of the failed attempt is freed.
TEST_F(CurrentClientTest, ALogonErrorShowsOraclesTextAndLeavesNoHandle) {
  oci.Fail("OCILogon", 1, 1017);
  oci.errorTexts[1017] = "ORA-01017: invalid username/password; logon denied\n";
  SetText(t.State().ConnectString, "scott/wrong");
  EXPECT_FALSE(EnsureSession(*t.module));
  const auto box = LastBoxItems();
  EXPECT_EQ(box[2], t.host.Msg(Msg::LogonErrorHeader) + "scott");
  EXPECT_EQ(box[3], "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(oci.LiveHandles(), 1);  // the environment
  EXPECT_TRUE(IsEmpty(t.State().CurrentConnection));
}

// Failures half-way through a command: the box with Oracle's text for the
// error just raised, the command goes on as after a version-7 failure, and
// no statement or session handle is left.
TEST_F(CurrentClientTest, FailuresShowOraclesTextAndReleaseEveryHandle) {
  struct Case {
    const char* call;
    int occurrence;
    int code;
    const char* line;  // the error box's Oracle line
  };
  const Case cases[] = {
      {"OCIStmtExecute", 2, 942, "ORA-00942: fake error"},  // the explain
      {"OCIStmtFetch2", 2, 3113, "ORA-03113: fake error"},  // half-way through the plan
      {"OCIStmtPrepare2", 3, 1012, "ORA-01012: fake error"},
      {"OCIStmtExecute", 3, -2,
       "The Oracle client library's OCIStmtExecute refused a handle (status -2)"},
      {"OCIStmtExecute", 3, -1,
       "The Oracle client library's OCIStmtExecute failed with status -1 and no Oracle error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.code));
    FakeCurrentOci fresh;
    fresh.RowsFor(kPlanQuery, {{"SELECT STATEMENT  "}, {"  TABLE ACCESS FULL EMP "}});
    TestModule m{fresh.Calls()};
    m.State().SettingsLoaded = 1;
    m.State().AutoDisconnect = 1;
    m.State().BuildIfNotExist = 1;
    SetText(m.State().PlanTable, "plan_table");
    SetText(m.State().User, "scott");
    SetText(m.State().ConnectString, "scott/tiger");
    m.host.SelectLines({"select * from emp"});
    fresh.Fail(c.call, c.occurrence, c.code);
    m.Run();
    bool shown = false;
    for (const auto& box : m.host.Boxes())
      shown = shown || (box.items.size() > 3 && box.items[3] == c.line);
    EXPECT_TRUE(shown) << testing::PrintToString(fresh.lines);
    EXPECT_EQ(fresh.LiveHandles(), 1);  // the environment only
    EXPECT_EQ(m.host.OutstandingSnapshots(), 0);
    m.module->Shutdown();
    EXPECT_EQ(fresh.LiveHandles(), 0);
  }
}

// A NULL fetched is empty text, never error 1405; the text column's
// indicator is read on every row.
TEST_F(CurrentClientTest, ANullFetchedIsEmptyText) {
  OracleClient& oracle = t.module->Oracle();
  OracleSession& s = t.State().Session;
  oci.RowsFor("select", {{"first"}, {"", 0, 0, true}, {"third"}});
  ASSERT_EQ(oracle.Logon(s, "scott/tiger"), 0);
  ASSERT_EQ(oracle.OpenCursor(s), 0);
  ASSERT_EQ(oracle.Parse(s, "select x from t"), 0);
  ASSERT_EQ(oracle.Execute(s), 0);
  char buffer[16];
  ASSERT_EQ(oracle.Define(s, 1, buffer, sizeof buffer, kExtTypeString), 0);
  std::vector<std::string> rows;
  int result = 0;
  while ((result = oracle.Fetch(s)) == 0) {
    rows.push_back(buffer);
    std::memset(buffer, 'X', sizeof buffer);  // what a NULL must not leave behind
  }
  EXPECT_EQ(result, kFetchNoMore);
  EXPECT_EQ(CursorReturnCode(s.Cursor), 1403);
  EXPECT_EQ(rows, (std::vector<std::string>{"first", "", "third"}));
  oracle.CloseCursor(s);
  oracle.Logoff(s);
  EXPECT_EQ(oci.LiveHandles(), 1);
}

// Error texts: Oracle's for the error just raised, none for any other
// number (the module then shows its own message with the number).
TEST_F(CurrentClientTest, OnlyTheErrorJustRaisedHasAText) {
  OracleClient& oracle = t.module->Oracle();
  OracleSession& s = t.State().Session;
  ASSERT_EQ(oracle.Logon(s, "scott/tiger"), 0);
  oci.Fail("OCIStmtExecute", 1, 942);
  ASSERT_EQ(oracle.Parse(s, "select * from nothing"), 0);
  EXPECT_EQ(oracle.Execute(s), 942);
  EXPECT_EQ(CursorReturnCode(s.Cursor), 942);
  char text[64] = "unchanged";
  EXPECT_EQ(oracle.ErrorText(s, 1017, text, sizeof text), 0);
  EXPECT_STREQ(text, "unchanged");
  EXPECT_NE(oracle.ErrorText(s, 942, text, sizeof text), 0);
  EXPECT_STREQ(text, "ORA-00942: fake error\n");
  char small[8];
  EXPECT_NE(oracle.ErrorText(s, 942, small, sizeof small), 0);
  EXPECT_STREQ(small, "ORA-009");
  oracle.Logoff(s);
}

// An environment the client cannot make: the logon box says so in one line,
// with the client's reason, and the next logon tries again.
TEST_F(CurrentClientTest, AnEnvironmentThatCannotBeMadeIsReportedAndTriedAgain) {
  oci.Fail("OCIEnvCreate", 1, 12154);
  oci.errorTexts[12154] = "ORA-12154: TNS:could not resolve the connect identifier specified\n";
  SetText(t.State().User, "scott");
  SetText(t.State().ConnectString, "scott/tiger");
  EXPECT_FALSE(EnsureSession(*t.module));
  EXPECT_EQ(LastBoxItems()[3],
            "The Oracle client library cannot make its environment (OCIEnvCreate status -1): "
            "ORA-12154: TNS:could not resolve the connect identifier specified");
  EXPECT_EQ(oci.LiveHandles(), 0);
  EXPECT_TRUE(EnsureSession(*t.module));
}

// In UTF-8 mode the environment is made in AL32UTF8 for both character sets,
// whatever NLS_LANG says; the statement reaches the client byte for byte and
// Oracle's error text comes back as the client gives it.
TEST_F(CurrentClientTest, InUtf8ModeTheEnvironmentIsAl32Utf8AndTextPassesWhole) {
  t.module->Oracle().SetTextMode(TextMode::Utf8);
  const std::string literal = "'\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 caf\xC3\xA9'";  // Ёлка café
  t.host.SelectLines({"select * from emp", "where ename = " + literal});
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  ASSERT_EQ(t.host.Of(HostCall::Viewer).size(), 1u) << testing::PrintToString(oci.lines);
  EXPECT_EQ(oci.lines[0],
            "OCIEnvNlsCreate mode=0 allocators=null extra=0 user=null charset=873 ncharset=873");
  EXPECT_EQ(oci.Count("OCIEnvCreate"), 0);
  const Lines explain = StatementLines("explain plan");
  ASSERT_FALSE(explain.empty());
  EXPECT_NE(Sql(explain[0]).find("where ename = " + literal), std::string::npos) << explain[0];

  oci.Fail("OCIStmtExecute", oci.Count("OCIStmtExecute") + 1, 904);
  oci.errorTexts[904] = "ORA-00904: \"\xD0\x98\xD0\x9C\xD0\xAF\": invalid identifier\n";
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_EQ(LastBoxItems()[3], "ORA-00904: \"\xD0\x98\xD0\x9C\xD0\xAF\": invalid identifier");
}

// A client without OCIEnvNlsCreate cannot carry UTF-8: the logon box names
// the missing call, and no environment is made in NLS_LANG's set instead.
TEST_F(CurrentClientTest, InUtf8ModeAClientWithoutTheNlsCallIsRefusedByName) {
  CurrentCalls calls = oci.Calls();
  calls.envNlsCreate = nullptr;
  TestModule old{calls};
  old.module->Oracle().SetTextMode(TextMode::Utf8);
  SetText(old.State().User, "scott");
  SetText(old.State().ConnectString, "scott/tiger");
  EXPECT_FALSE(EnsureSession(*old.module));
  EXPECT_EQ(old.host.Boxes().back().items[3],
            "The Oracle client library has no call OCIEnvNlsCreate, which Unicode text needs "
            "(Oracle 9i and later have it)");
  EXPECT_TRUE(oci.lines.empty()) << testing::PrintToString(oci.lines);
}

// The environment is made in the mode chosen; one made in the other mode is
// freed at the next logon and made anew, and a failure of the Unicode
// environment names the call and gives its handle back.
TEST_F(CurrentClientTest, AChangedTextModeMakesTheEnvironmentAnewAtTheNextLogon) {
  SetText(t.State().ConnectString, "scott/tiger");
  ASSERT_TRUE(EnsureSession(*t.module));
  t.module->ExitFAR();
  t.module->Oracle().SetTextMode(TextMode::Utf8);
  oci.Fail("OCIEnvNlsCreate", 1, 12705);
  oci.errorTexts[12705] = "ORA-12705: Cannot access NLS data files\n";
  EXPECT_FALSE(EnsureSession(*t.module));
  EXPECT_EQ(LastBoxItems()[3],
            "The Oracle client library cannot make its environment (OCIEnvNlsCreate in AL32UTF8 "
            "status -1): ORA-12705: Cannot access NLS data files");
  EXPECT_EQ(oci.LiveHandles(), 0);
  ASSERT_TRUE(EnsureSession(*t.module));
  EXPECT_EQ(oci.Count("OCIEnvCreate"), 1);
  EXPECT_EQ(oci.Count("OCIEnvNlsCreate"), 2);
  EXPECT_NE(std::find(oci.lines.begin(), oci.lines.end(), "OCIHandleFree env type=1"),
            oci.lines.end());
}

// "/@alias" logs on in steps with external credentials: the server, service
// context and session handles; the server attached to the alias; the server
// and then the session set on the service context; the session begun with
// OCI_CRED_EXT. Logging off ends the session, detaches the server and gives
// back the three handles and the error handle.
TEST_F(CurrentClientTest, ASlashLogsOnWithExternalCredentials) {
  OracleClient& oracle = t.module->Oracle();
  OracleSession& s = t.State().Session;
  ASSERT_EQ(oracle.Logon(s, "/@demo"), 0);
  EXPECT_EQ(oci.lines, (Lines{"OCIEnvCreate mode=0 allocators=null extra=0 user=null",
                              "OCIHandleAlloc parent=env type=2 extra=0 user=null",
                              "OCIHandleAlloc parent=env type=8 extra=0 user=null",
                              "OCIHandleAlloc parent=env type=3 extra=0 user=null",
                              "OCIHandleAlloc parent=env type=9 extra=0 user=null",
                              "OCIServerAttach srv1 err=err1 link=demo length=4 mode=0",
                              "OCIAttrSet ctx1 type=3 value=srv1 size=0 attribute=6 err=err1",
                              "OCIAttrSet ctx1 type=3 value=usr1 size=0 attribute=7 err=err1",
                              "OCISessionBegin svc=ctx1 err=err1 usr1 credentials=2 mode=0"}));
  EXPECT_TRUE(oci.LoggedOn());
  ASSERT_EQ(oracle.OpenCursor(s), 0);
  ASSERT_EQ(oracle.Parse(s, "delete from plan_table"), 0);
  EXPECT_EQ(oracle.Execute(s), 0);
  EXPECT_EQ(oci.lines.back(),
            "OCIStmtExecute svc=ctx1 stmt1 err=err1 iters=1 rowoff=0 snapshots=null,null mode=0");

  oci.lines.clear();
  oracle.CloseCursor(s);
  oracle.Logoff(s);
  EXPECT_EQ(oci.lines, (Lines{"OCIStmtRelease stmt1 err=err1 key=null keylen=0 mode=0",
                              "OCISessionEnd svc=ctx1 err=err1 usr1 mode=0",
                              "OCIServerDetach srv1 err=err1 mode=0", "OCIHandleFree usr1 type=9",
                              "OCIHandleFree ctx1 type=3", "OCIHandleFree srv1 type=8",
                              "OCIHandleFree err1 type=2"}));
  EXPECT_FALSE(oci.LoggedOn());
  EXPECT_EQ(oci.LiveHandles(), 1);  // the environment

  // "/" alone attaches to the default database.
  oci.lines.clear();
  ASSERT_EQ(oracle.Logon(s, "/"), 0);
  EXPECT_EQ(oci.lines[4], "OCIServerAttach srv2 err=err2 link= length=0 mode=0");
  oracle.Logoff(s);
  EXPECT_EQ(oci.LiveHandles(), 1);
}

// Whichever step of the external logon fails, its own error is shown (read
// before anything else touches the error handle), whatever was attached is
// detached, and every handle of the attempt is given back.
TEST_F(CurrentClientTest, AFailingStepOfTheExternalLogonGivesEveryHandleBack) {
  struct Case {
    const char* call;
    int occurrence;
    int code;
    bool detached;
    const char* line;
  };
  const Case cases[] = {
      {"OCIServerAttach", 1, 12154, false, "ORA-12154: fake error"},
      {"OCIAttrSet", 2, 24315, true, "ORA-24315: fake error"},
      {"OCISessionBegin", 1, 1017, true, "ORA-01017: fake error"},
      {"OCISessionBegin", 1, -2, true,
       "The Oracle client library's OCISessionBegin refused a handle (status -2)"},
      {"OCIHandleAlloc", 3, 1, false,
       "The Oracle client library cannot allocate the handles of a logon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.code));
    FakeCurrentOci fresh;
    TestModule m{fresh.Calls()};
    SetText(m.State().User, "/");
    SetText(m.State().Alias, "demo");
    SetText(m.State().ConnectString, "/@demo");
    fresh.Fail(c.call, c.occurrence, c.code);
    EXPECT_FALSE(EnsureSession(*m.module));
    ASSERT_FALSE(m.host.Boxes().empty());
    EXPECT_EQ(m.host.Boxes().back().items[2], m.host.Msg(Msg::LogonErrorHeader) + "/@demo");
    EXPECT_EQ(m.host.Boxes().back().items[3], c.line);
    EXPECT_EQ(fresh.Count("OCIServerDetach"), c.detached ? 1 : 0);
    EXPECT_EQ(fresh.Count("OCISessionEnd"), 0);
    EXPECT_EQ(fresh.LiveHandles(), 1);  // the environment
    EXPECT_FALSE(fresh.LoggedOn());
    EXPECT_TRUE(IsEmpty(m.State().CurrentConnection));
  }
}

// OCI_SUCCESS_WITH_INFO is a success: a logon warned that the password is
// about to expire (ORA-28002) logs on, and a warning from an attribute call,
// the execute or the session's begin changes nothing either. The command
// shows no box but its report, and reads no error record.
TEST_F(CurrentClientTest, AWarningIsASuccess) {
  struct Case {
    const char* user;  // logging on to demo, with the password tiger unless "/"
    const char* call;
    int occurrence;
  };
  const Case cases[] = {
      {"scott", "OCILogon", 1},       {"scott", "OCIAttrGet", 1},     {"scott", "OCIAttrSet", 1},
      {"scott", "OCIStmtExecute", 2}, {"scott", "OCIDefineByPos", 1}, {"/", "OCISessionBegin", 1},
      {"/", "OCIServerAttach", 1},    {"/", "OCIAttrSet", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " " + c.call);
    FakeCurrentOci fresh;
    fresh.RowsFor(kPlanQuery, {{"SELECT STATEMENT  "}});
    TestModule m{fresh.Calls()};
    m.State().SettingsLoaded = 1;
    m.State().AutoDisconnect = 1;
    m.State().BuildIfNotExist = 1;
    SetText(m.State().PlanTable, "plan_table");
    SetText(m.State().User, c.user);
    SetText(m.State().Password, std::string_view(c.user) == "/" ? "" : "tiger");
    SetText(m.State().Alias, "demo");
    m.host.SelectLines({"select * from emp"});
    fresh.Warn(c.call, c.occurrence, 28002);
    m.Run();
    EXPECT_EQ(ErrorBoxes(m.host), 0u);
    EXPECT_EQ(fresh.Count(std::string_view(c.user) == "/" ? "OCISessionBegin" : "OCILogon"), 1);
    EXPECT_EQ(m.host.Of(HostCall::Viewer).size(), 1u);
    EXPECT_EQ(fresh.Count("OCIErrorGet"), 0);
    EXPECT_EQ(fresh.LiveHandles(), 1);
  }
}

// After OCI_INVALID_HANDLE the error handle is not read: it still holds
// the ORA-00955 the create left there, which is not this failure's.
TEST_F(CurrentClientTest, AnInvalidHandleIsReportedInOurOwnWords) {
  oci.Fail("OCIStmtExecute", 1, 955);  // the create: the table is there
  oci.Fail("OCIStmtExecute", 2, oci::kInvalidHandle);
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  ASSERT_EQ(ErrorBoxes(t.host), 1u);
  EXPECT_EQ(LastBoxItems()[3],
            "The Oracle client library's OCIStmtExecute refused a handle (status -2)");
  // One error record read: the create's 955, before the commit that
  // follows it; none after the refused handle.
  EXPECT_EQ(oci.Count("OCIErrorGet"), 1);
  EXPECT_EQ(oci.LiveHandles(), 1);
}

// The create answered with ORA-00955 committed nothing with its execute, so
// the commit the version-7 calls make after it is sent on its own; a delete
// that fails commits nothing and is followed by no commit.
TEST_F(CurrentClientTest, ACommitAfterAFailedStatementIsSentOnItsOwn) {
  oci.Fail("OCIStmtExecute", 1, 955);
  oci.Fail("OCIStmtExecute", 2, 942);
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_EQ(StatementLines("CREATE TABLE plan_table")[2],
            "OCIStmtExecute svc=svc1 stmt1 err=err1 iters=1 rowoff=0 snapshots=null,null "
            "mode=32");
  EXPECT_EQ(StatementLines("CREATE TABLE plan_table")[4],
            "OCITransCommit svc=svc1 err=err1 flags=0");
  const Lines del = StatementLines("delete from plan_table");
  EXPECT_EQ(del[2],
            "OCIStmtExecute svc=svc1 stmt2 err=err1 iters=1 rowoff=0 snapshots=null,null "
            "mode=32");
  EXPECT_EQ(oci.Count("OCITransCommit"), 1);
  EXPECT_TRUE(StatementLines("explain plan").empty());
}

}  // namespace
}  // namespace kestrin::test
