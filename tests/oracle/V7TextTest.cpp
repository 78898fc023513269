// UTF-8 text over the version-7 calls: the connect string and the SQL go to
// the client in the character set NLS_LANG names, the fetched values and
// Oracle's error texts come back as UTF-8, a statement holding a character
// that set lacks is refused unsent, and an NLS_LANG without a conversion here
// is refused at the logon. In the client's own code page nothing is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/FakeOci.h"
#include "oracle/Session.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

const char* const kPlanQuery = "CONNECT BY prior id = parent_id";
// Ёлка café, as the editor gives it (UTF-8).
const std::string kLiteral = "'\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 caf\xC3\xA9'";

class V7TextTest : public ::testing::Test {
 protected:
  FakeOci oci;
  TestModule t{&oci.Calls()};

  void SetUp() override {
    t.module->Oracle().SetTextMode(TextMode::Utf8);
    RunState& s = t.State();
    s.SettingsLoaded = 1;
    s.AutoDisconnect = 1;
    s.BuildIfNotExist = 1;
    SetText(s.User, "scott");
    SetText(s.PlanTable, "plan_table");
    t.host.SelectLines({"select * from emp", "where ename = " + kLiteral});
  }

  std::string ExplainParsed() const {
    for (const std::string& sql : oci.Parsed()) {
      if (sql.find("explain plan") != std::string::npos)
        return sql;
    }
    return "";
  }
  std::vector<std::string> LastBoxItems() const { return t.host.Boxes().back().items; }
  std::string ViewerContent() const {
    const auto viewers = t.host.Of(HostCall::Viewer);
    return viewers.empty() ? "" : viewers[0].fileContent;
  }
};

// WE8MSWIN1252 carries both the accented letter and nothing Cyrillic; with
// the Cyrillic literal out of the way, the statement goes out in 1252 and a
// plan line in 1252 comes back as UTF-8.
TEST_F(V7TextTest, TextGoesOutInNlsLangsSetAndComesBackAsUtf8) {
  t.platform.environment["NLS_LANG"] = "AMERICAN_AMERICA.WE8MSWIN1252";
  t.host.SelectLines({"select * from emp where ename = 'caf\xC3\xA9 \xE2\x82\xAC'"});
  SetText(t.State().Alias, "d\xC3\xA9mo");
  oci.RowsFor(kPlanQuery, {{"SELECT STATEMENT caf\xE9 "}});
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_EQ(oci.log.at(0).text, "scott@d\xE9mo");
  EXPECT_NE(ExplainParsed().find("ename = 'caf\xE9 \x80'"), std::string::npos) << ExplainParsed();
  EXPECT_NE(ViewerContent().find("SELECT STATEMENT caf\xC3\xA9 "), std::string::npos)
      << ViewerContent();
}

TEST_F(V7TextTest, CyrillicGoesOutIn1251And866) {
  for (const auto& [nls, bytes] :
       {std::pair<std::string, std::string>{"RUSSIAN_CIS.CL8MSWIN1251", "'\xA8\xEB\xEA\xE0'"},
        {"RUSSIAN_RUSSIA.RU8PC866", "'\xF0\xAB\xAA\xA0'"}}) {
    t.platform.environment["NLS_LANG"] = nls;
    t.host.SelectLines({"select * from emp where ename = '\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0'"});
    oci.log.clear();
    ASSERT_EQ(t.Run(), InvalidHostHandle());
    EXPECT_NE(ExplainParsed().find("ename = " + bytes), std::string::npos) << nls;
  }
}

// NLS_LANG unset is US7ASCII: the statement with its Cyrillic and accented
// literal is never parsed; the box says why and names the set.
TEST_F(V7TextTest, AStatementTheSetCannotCarryIsRefusedUnsent) {
  t.platform.environment.erase("NLS_LANG");
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_EQ(ExplainParsed(), "");
  const auto items = LastBoxItems();
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[2], t.host.Msg(Msg::OracleErrorHeader));
  EXPECT_EQ(items[3], std::string(t.host.Msg(Msg::TextNotInCharacterSet)) + " (US7ASCII)");
  EXPECT_TRUE(t.host.Of(HostCall::Viewer).empty());
  EXPECT_FALSE(oci.loggedOn);
}

TEST_F(V7TextTest, AnNlsLangWithoutAConversionIsRefusedAtTheLogon) {
  t.platform.environment["NLS_LANG"] = "JAPANESE_JAPAN.JA16SJIS";
  SetText(t.State().ConnectString, "scott/tiger");
  EXPECT_FALSE(EnsureSession(*t.module));
  EXPECT_EQ(oci.Count("olog"), 0);
  EXPECT_EQ(LastBoxItems()[3],
            "The Oracle client's character set in NLS_LANG (JAPANESE_JAPAN.JA16SJIS) cannot be "
            "converted from UTF-8; use US7ASCII, WE8MSWIN1252, CL8MSWIN1251, RU8PC866, "
            "WE8ISO8859P1, AL32UTF8 or UTF8");
}

TEST_F(V7TextTest, OraclesErrorTextComesBackAsUtf8) {
  t.platform.environment["NLS_LANG"] = "RUSSIAN_CIS.CL8MSWIN1251";
  oci.Fail("olog", 1, 1017);
  oci.errorTexts[1017] = "ORA-01017: \xED\xE5\xE2\xE5\xF0\xED\xEE\xE5 \xE8\xEC\xFF\n";
  SetText(t.State().ConnectString, "scott/tiger");
  EXPECT_FALSE(EnsureSession(*t.module));
  EXPECT_EQ(LastBoxItems()[3],
            "ORA-01017: \xD0\xBD\xD0\xB5\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD0\xBE\xD0\xB5 "
            "\xD0\xB8\xD0\xBC\xD1\x8F");
}

// The client's own code page: NLS_LANG is not read and every byte passes as
// the editor gave it.
TEST_F(V7TextTest, InTheClientsCodePageNothingIsConverted) {
  t.module->Oracle().SetTextMode(TextMode::HostCodePage);
  t.platform.environment.erase("NLS_LANG");
  t.host.SelectLines({"select * from emp where ename = '\xA8\xEB\xEA\xE0'"});
  oci.RowsFor(kPlanQuery, {{"SELECT STATEMENT \xE9"}});
  ASSERT_EQ(t.Run(), InvalidHostHandle());
  EXPECT_NE(ExplainParsed().find("'\xA8\xEB\xEA\xE0'"), std::string::npos);
  EXPECT_NE(ViewerContent().find("SELECT STATEMENT \xE9"), std::string::npos);
}

}  // namespace
}  // namespace kestrin::test
