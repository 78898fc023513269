// The Windows test host's copy of the module's numbers must be the module's.
// The host itself builds for Windows only; this check runs natively.
#include "wine/HostNumbers.h"

#include <gtest/gtest.h>

#include "dialog/ConnectionDialog.h"
#include "host/Messages.h"

namespace kestrin::wine {
namespace {

// Each row pairs the host's copy with the module's value under the copy's name. The default button
// is checked against dialog_item::Run.
TEST(WineHostNumbersTest, TheDialogItemsAreTheModules) {
  const struct {
    const char* name;
    int host;
    int module;
  } cases[] = {
      {"kDialogItems", kDialogItems, kDialogItemCount},
      {"kDefaultButton", kDefaultButton, dialog_item::Run},
      {"kItemAlias", kItemAlias, dialog_item::Alias},
      {"kItemUser", kItemUser, dialog_item::User},
      {"kItemPassword", kItemPassword, dialog_item::Password},
      {"kItemAutoDisconnect", kItemAutoDisconnect, dialog_item::AutoDisconnect},
      {"kItemPlanTable", kItemPlanTable, dialog_item::PlanTable},
      {"kItemBuildIfNotExist", kItemBuildIfNotExist, dialog_item::BuildIfNotExist},
      {"kItemDropAfterUse", kItemDropAfterUse, dialog_item::DropAfterUse},
      {"kItemSkipSymbols", kItemSkipSymbols, dialog_item::SkipSymbols},
      {"kItemEndLineComments", kItemEndLineComments, dialog_item::EndLineComments},
  };
  // The name is streamed into each expectation, so a mismatch says which constant drifted.
  // EXPECT_EQ does not stop at the first mismatch, so one run lists every stale copy.
  for (const auto& c : cases)
    EXPECT_EQ(c.host, c.module) << c.name;
}

// Msg values are compared through their int conversion, because the host keeps plain ints.
TEST(WineHostNumbersTest, TheMessageNumbersAreTheModules) {
  const struct {
    const char* name;
    int host;
    Msg module;
  } cases[] = {
      {"kMsgOk", kMsgOk, Msg::Ok},
      {"kMsgLogonErrorHeader", kMsgLogonErrorHeader, Msg::LogonErrorHeader},
      {"kMsgConnecting", kMsgConnecting, Msg::Connecting},
      {"kMsgBadUser", kMsgBadUser, Msg::BadUser},
      {"kMsgExplaining", kMsgExplaining, Msg::Explaining},
      {"kMsgNoBlock", kMsgNoBlock, Msg::NoBlock},
      {"kMsgTableWord", kMsgTableWord, Msg::TableWord},
      {"kMsgTitle", kMsgTitle, Msg::Title},
      {"kMsgTextNotInCharacterSet", kMsgTextNotInCharacterSet, Msg::TextNotInCharacterSet},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.host, static_cast<int>(c.module)) << c.name;
  // The message count stands outside the table because it is a total, not one message's number.
  // Checking it keeps the host demanding exactly as many messages as the module has.
  EXPECT_EQ(kMessagesNeeded, kMessageCount);
}

}  // namespace
}  // namespace kestrin::wine
