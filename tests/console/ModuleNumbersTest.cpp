// The console host keeps its own copy of the module's message numbers, as a
// host written against the host interface does; the copy must be the
// module's.
#include <gtest/gtest.h>

#include "ConsoleHost.h"
#include "host/Messages.h"

namespace kestrin::console {
namespace {

TEST(ModuleNumbersTest, TheConsoleHostsMessageNumbersAreTheModules) {
  const struct {
    const char* name;
    int host;
    Msg module;
  } cases[] = {
      {"kMsgAliasLabel", kMsgAliasLabel, Msg::AliasLabel},
      {"kMsgUserLabel", kMsgUserLabel, Msg::UserLabel},
      {"kMsgPasswordLabel", kMsgPasswordLabel, Msg::PasswordLabel},
      {"kMsgPlanTableLabel", kMsgPlanTableLabel, Msg::PlanTableLabel},
      {"kMsgSkipSymbolsLabel", kMsgSkipSymbolsLabel, Msg::SkipSymbolsLabel},
      {"kMsgCommentsLabel", kMsgCommentsLabel, Msg::EndLineCommentsLabel},
      {"kMsgAutoDisconnectCheck", kMsgAutoDisconnectCheck, Msg::AutoDisconnectCheck},
      {"kMsgBuildCheck", kMsgBuildCheck, Msg::BuildIfNotExistCheck},
      {"kMsgDropCheck", kMsgDropCheck, Msg::DropAfterUseCheck},
      {"kMsgDropButton", kMsgDropButton, Msg::DropButton},
      {"kMsgKeepButton", kMsgKeepButton, Msg::KeepButton},
      {"kMsgLogonErrorHeader", kMsgLogonErrorHeader, Msg::LogonErrorHeader},
      {"kMsgOracleErrorHeader", kMsgOracleErrorHeader, Msg::OracleErrorHeader},
      {"kMsgStatementTooLong", kMsgStatementTooLong, Msg::StatementTooLong},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.host, static_cast<int>(c.module)) << c.name;
  EXPECT_EQ(kMessagesNeeded, kMessageCount);
}

}  // namespace
}  // namespace kestrin::console
