// The dialog as the core builds it: one item in the module's own form, with
// the item types and flags it uses. Every host adapter turns these items into
// its host's records and, once the dialog has closed, puts what the user left
// in it (texts, check states) back into them.
#pragma once

#include <cstdint>

namespace kestrin {

inline constexpr int kDialogItemTextSize = 512;

// One dialog item. After a showing the adapter has written back the item's
// text and check state; a text the host hands back filling all 512 bytes has
// no terminator, so it is read within the item.
struct DialogItem {
  std::int32_t Type;
  std::int32_t X1;
  std::int32_t Y1;
  std::int32_t X2;
  std::int32_t Y2;
  std::int32_t Focus;     // 1: the item asks for the cursor when the dialog opens
  std::int32_t Selected;  // check-box state: 0 unchecked, 1 checked
  std::uint32_t Flags;
  std::int32_t DefaultButton;  // 1: Enter presses this button
  char Data[kDialogItemTextSize];
};

// Item types and flags. Both interfaces of the file manager give them the
// same numbers, so the adapters hand them over unchanged.
inline constexpr int kDiText = 0;
inline constexpr int kDiDoubleBox = 3;
inline constexpr int kDiEdit = 4;
inline constexpr int kDiPasswordEdit = 5;
inline constexpr int kDiButton = 7;
inline constexpr int kDiCheckBox = 8;
inline constexpr std::uint32_t kDifBoxColor = 0x200;
inline constexpr std::uint32_t kDifSeparator = 0x10000;
inline constexpr std::uint32_t kDifCenterGroup = 0x4000;

// The most items a dialog may have; the connection dialog has 21.
inline constexpr int kMostDialogItems = 32;

}  // namespace kestrin
