#include "oracle/Session.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/FakeOci.h"
#include "plugin/TestModule.h"

namespace kestrin::test {
namespace {

using Names = std::vector<std::string>;

class SessionTest : public ::testing::Test {
 protected:
  FakeOci oci;
  TestModule t{&oci.Calls()};

  void Connect(const std::string& connect) {
    SetText(t.State().ConnectString, connect);
    ASSERT_TRUE(EnsureSession(*t.module));
    oci.log.clear();
    t.host.ClearCalls();
  }
  bool Ensure(const std::string& connect) {
    SetText(t.State().ConnectString, connect);
    return EnsureSession(*t.module);
  }
  std::vector<std::string> LastBoxItems() const { return t.host.Boxes().back().items; }
};

TEST_F(SessionTest, ClosedToOpenLogsOnWithTheWholeConnectStringAndOpensTheCursor) {
  EXPECT_TRUE(Ensure("scott/tiger@demo"));
  EXPECT_EQ(oci.Names(), (Names{"olog", "oopen"}));
  EXPECT_EQ(oci.log[0].text, "scott/tiger@demo");
  EXPECT_EQ(View(t.State().CurrentConnection), "scott/tiger@demo");
  // The snapshot first, then the connecting note, and nothing else.
  ASSERT_EQ(t.host.calls.size(), 3u);
  EXPECT_EQ(t.host.calls[0].kind, HostCall::SaveScreen);
  const auto note = t.host.Boxes().at(0);
  EXPECT_EQ(note.items, (Names{"", "", t.host.Msg(Msg::Connecting), ""}));
  EXPECT_EQ(note.flags, 0u);
  EXPECT_EQ(note.buttons, 0);
}

TEST_F(SessionTest, TheSameConnectStringReusesTheSessionWithoutAnyOracleCall) {
  Connect("scott/tiger");
  EXPECT_TRUE(Ensure("scott/tiger"));
  EXPECT_TRUE(oci.log.empty());
  // The connecting note is still shown.
  ASSERT_EQ(t.host.Boxes().size(), 1u);
  EXPECT_EQ(t.host.Boxes()[0].items[2], t.host.Msg(Msg::Connecting));
}

TEST_F(SessionTest, AnotherConnectStringLogsTheOldSessionOffFirst) {
  Connect("scott/tiger");
  // A change of letter case, or of the password alone, is another connect string.
  for (const char* next : {"SCOTT/tiger", "SCOTT/lion"}) {
    EXPECT_TRUE(Ensure(next));
    EXPECT_EQ(oci.Names(), (Names{"oclose", "ologof", "olog", "oopen"})) << next;
    EXPECT_EQ(View(t.State().CurrentConnection), next);
    oci.log.clear();
  }
}

TEST_F(SessionTest, AFailedLogonLeavesNoSessionEvenWhenOneWasHeld) {
  Connect("scott/tiger");
  oci.Fail("olog", 2, 1017);
  EXPECT_FALSE(Ensure("scott/wrong"));
  EXPECT_EQ(oci.Names(), (Names{"oclose", "ologof", "olog", "oerhms"}));
  EXPECT_EQ(oci.log.back().type, 1017);
  EXPECT_TRUE(IsEmpty(t.State().CurrentConnection));

  // Closed, and the logon fails again: still closed, no log-off.
  oci.log.clear();
  oci.Fail("olog", 3, 1017);
  EXPECT_FALSE(Ensure("scott/wrong"));
  EXPECT_EQ(oci.Names(), (Names{"olog", "oerhms"}));
}

TEST_F(SessionTest, ACursorThatCannotBeOpenedLogsTheNewLogonOff) {
  oci.Fail("oopen", 1, 1000);
  SetText(t.State().User, "scott");
  EXPECT_FALSE(Ensure("scott/tiger"));
  EXPECT_EQ(oci.Names(), (Names{"olog", "oopen", "oerhms", "ologof"}));
  EXPECT_EQ(oci.log[2].type, 1000);
  EXPECT_TRUE(IsEmpty(t.State().CurrentConnection));
  EXPECT_EQ(LastBoxItems()[2], t.host.Msg(Msg::LogonErrorHeader) + "scott");
}

TEST_F(SessionTest, ExitFarLogsOffAHeldSessionOnce) {
  Connect("scott");
  t.module->ExitFAR();
  EXPECT_EQ(oci.Names(), (Names{"oclose", "ologof"}));
  EXPECT_TRUE(IsEmpty(t.State().CurrentConnection));
  t.module->ExitFAR();
  EXPECT_EQ(oci.log.size(), 2u);
}

struct ErrorBoxCase {
  const char* name;
  bool withLogonDetails;
  const char* alias;
  const char* oracleText;  // null: oerhms returns 0
  std::string header;      // after the message text
  std::string line;        // null message: the code message with the code
  Msg headerMessage;
};

void PrintTo(const ErrorBoxCase& c, std::ostream* os) {
  *os << c.name;
}

class ErrorBoxTest : public SessionTest, public ::testing::WithParamInterface<ErrorBoxCase> {};

TEST_P(ErrorBoxTest, ShowsTitleHeaderErrorLineAndOneButtonFlushLeft) {
  const ErrorBoxCase& c = GetParam();
  SetText(t.State().User, "scott");
  SetText(t.State().Password, "tiger");
  SetText(t.State().Alias, c.alias);
  if (c.oracleText) {
    oci.errorTexts[1017] = c.oracleText;
  } else {
    oci.oerhmsFails = true;
  }
  t.State().SavedScreen = t.host.Record().SaveScreen(0, 0, -1, -1);
  const HostHandle before = t.State().SavedScreen;
  t.host.ClearCalls();

  ShowOracleError(*t.module, 1017, c.withLogonDetails);

  const std::string line = c.oracleText ? c.line : "Oracle error 1017 (no message text available)";
  // The screen is refreshed before the box, so no progress note stays under it.
  std::vector<HostCall::Kind> screenAndBox;
  for (const auto& call : t.host.calls) {
    if (call.kind != HostCall::GetMsg)
      screenAndBox.push_back(call.kind);
  }
  EXPECT_EQ(screenAndBox, (std::vector<HostCall::Kind>{HostCall::RestoreScreen,
                                                       HostCall::SaveScreen, HostCall::Message}));
  const auto restores = t.host.Of(HostCall::RestoreScreen);
  ASSERT_EQ(restores.size(), 1u);
  EXPECT_EQ(restores[0].handle, before);
  EXPECT_NE(t.State().SavedScreen, before);
  const auto box = t.host.Boxes().at(0);
  EXPECT_EQ(box.flags, 0x11u);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_EQ(box.items, (Names{t.host.Msg(Msg::Title), "", t.host.Msg(c.headerMessage) + c.header,
                              line, "", "\x01", t.host.Msg(Msg::Ok)}));
  EXPECT_EQ(oci.log.back().name, "oerhms");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTest,
    ::testing::Values(ErrorBoxCase{"LogonWithoutAlias", true, "", "ORA-01017: invalid\n", "scott",
                                   "ORA-01017: invalid", Msg::LogonErrorHeader},
                      ErrorBoxCase{"LogonWithAlias", true, "demo", "ORA-01017: invalid",
                                   "scott@demo", "ORA-01017: invalid", Msg::LogonErrorHeader},
                      ErrorBoxCase{"OtherFailure", false, "demo", "first\nsecond\n", "", "first",
                                   Msg::OracleErrorHeader},
                      ErrorBoxCase{"TextStartingWithLineFeed", false, "", "\nrest", "", "",
                                   Msg::OracleErrorHeader},
                      ErrorBoxCase{"NoText", true, "", nullptr, "scott", "",
                                   Msg::LogonErrorHeader}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, AnEmptyOracleTextFallsBackToTheCodeMessage) {
  oci.errorTexts[1017] = "";
  SetText(t.State().User, "scott");
  ShowOracleError(*t.module, 1017, true);
  EXPECT_EQ(LastBoxItems()[3], "Oracle error 1017 (no message text available)");
}

TEST_F(SessionTest, TheCursorsReturnCodeIsShownWithoutSign) {
  oci.oerhmsFails = true;
  ShowOracleError(*t.module, 0xFFFF, false);
  EXPECT_EQ(LastBoxItems()[3], "Oracle error 65535 (no message text available)");
}

}  // namespace
}  // namespace kestrin::test
