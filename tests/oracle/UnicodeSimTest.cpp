// UTF-8 text through the module to the simulated server, which keeps its data
// in AL32UTF8: a statement with a Cyrillic and an accented literal arrives
// byte for byte over the current calls (an AL32UTF8 environment) and over
// the version-7 calls (converted to NLS_LANG's set by the module and back by
// the simulated client); over the version-7 calls with US7ASCII it never
// leaves the module, and the user is told why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OracleSim.h"
#include "fakes/ScopedEnv.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

// Ёлка and café.
const std::string kCyrillic = "'\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0'";
const std::string kAccented = "'caf\xC3\xA9'";

class UnicodeSimTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { sim::Reset(); }

  // Explains `where` on emp in UTF-8 mode; true when the report was shown.
  static bool Explain(TestModule& t, const std::string& where) {
    t.module->Oracle().SetTextMode(TextMode::Utf8);
    RunState& s = t.State();
    SetText(s.User, "scott");
    SetText(s.Password, "tiger");
    SetText(s.PlanTable, "plan_table");
    s.BuildIfNotExist = 1;
    s.AutoDisconnect = 1;
    s.SettingsLoaded = 1;
    t.host.SelectLines({"select * from emp", "where " + where});
    t.Run();
    return !t.host.Of(HostCall::Viewer).empty();
  }

  // Every statement text the server was given to parse that holds `piece`.
  static std::vector<std::string> Received(const std::string& piece) {
    std::vector<std::string> found;
    for (const sim::CallRecord& call : sim::CallLog()) {
      const bool parse = call.name == "oparse" || call.name == "OCIStmtPrepare2";
      if (parse && call.sql.find(piece) != std::string::npos)
        found.push_back(call.sql);
    }
    return found;
  }
};

TEST_F(UnicodeSimTest, OverTheCurrentCallsTheStatementArrivesByteForByte) {
  TestModule t{sim::SimCurrentCalls()};
  ScopedEnv nls("NLS_LANG", "AMERICAN_AMERICA.US7ASCII");  // not heeded
  const std::string where = "ename = " + kCyrillic + " or job = " + kAccented;
  ASSERT_TRUE(Explain(t, where)) << testing::PrintToString(t.host.Boxes().back().items);
  const auto log = sim::CallLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().name, "OCIEnvNlsCreate");
  EXPECT_EQ(Received(where).size(), 1u);
}

TEST_F(UnicodeSimTest, OverTheVersion7CallsTheStatementArrivesByteForByteInEachSet) {
  struct Case {
    const char* nlsLang;
    std::string where;
  };
  const Case cases[] = {
      {"AMERICAN_AMERICA.AL32UTF8", "ename = " + kCyrillic + " or job = " + kAccented},
      {"RUSSIAN_CIS.CL8MSWIN1251", "ename = " + kCyrillic},
      {"RUSSIAN_RUSSIA.RU8PC866", "ename = " + kCyrillic},
      {"AMERICAN_AMERICA.WE8MSWIN1252", "job = " + kAccented},
      {"GERMAN_GERMANY.WE8ISO8859P1", "job = " + kAccented},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nlsLang);
    sim::Reset();
    TestModule t{&sim::SimCalls()};
    t.platform.environment["NLS_LANG"] = c.nlsLang;
    ScopedEnv nls("NLS_LANG", c.nlsLang);
    ASSERT_TRUE(Explain(t, c.where)) << testing::PrintToString(t.host.Boxes().back().items);
    EXPECT_EQ(Received(c.where).size(), 1u);
  }
}

TEST_F(UnicodeSimTest, OverTheVersion7CallsWithUs7AsciiTheStatementIsRefusedUnsent) {
  TestModule t{&sim::SimCalls()};
  t.platform.environment.erase("NLS_LANG");
  ScopedEnv nls("NLS_LANG", nullptr);
  EXPECT_FALSE(Explain(t, "ename = " + kCyrillic + " or job = " + kAccented));
  EXPECT_TRUE(Received("ename").empty());
  const auto items = t.host.Boxes().back().items;
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[3], std::string(t.host.Msg(Msg::TextNotInCharacterSet)) + " (US7ASCII)");
}

}  // namespace
}  // namespace kestrin::test
