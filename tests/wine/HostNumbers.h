// The Windows test host's copy of the module's numbers: the dialog's items
// the scenarios fill in and read back, and the messages they look for. A
// host is written against the host interface, not against the module's
// headers, so it keeps its own copy; a native test checks the copy against
// the module's numbers.
#pragma once

namespace kestrin::wine {

// The dialog: how many items, and the one the default button is.
inline constexpr int kDialogItems = 21;
inline constexpr int kDefaultButton = 17;

// Dialog items the scenarios fill in.
inline constexpr int kItemAlias = 1;
inline constexpr int kItemUser = 3;
inline constexpr int kItemPassword = 5;
inline constexpr int kItemAutoDisconnect = 7;
inline constexpr int kItemPlanTable = 8;
inline constexpr int kItemBuildIfNotExist = 10;
inline constexpr int kItemDropAfterUse = 11;
inline constexpr int kItemSkipSymbols = 12;
inline constexpr int kItemEndLineComments = 14;

// Messages the scenarios look for on the boxes, the menu and in the report.
inline constexpr int kMsgOk = 0;
inline constexpr int kMsgLogonErrorHeader = 12;
inline constexpr int kMsgConnecting = 13;
inline constexpr int kMsgBadUser = 17;
inline constexpr int kMsgExplaining = 20;
inline constexpr int kMsgNoBlock = 25;
inline constexpr int kMsgTableWord = 32;
inline constexpr int kMsgTitle = 33;
inline constexpr int kMsgTextNotInCharacterSet = 34;
// How many messages the language file must hold.
inline constexpr int kMessagesNeeded = 35;

}  // namespace kestrin::wine
