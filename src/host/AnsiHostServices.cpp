/*
 * Forwards each host service to the matching function in the 1.x services record, passing
 * record_.ModuleNumber wherever the host wants it, and maps the module's kBox* and kView* flags
 * onto the host's bit values. Dialog copies the module's items into a fixed array of host items,
 * runs the host's dialog, then copies what the host left back into the caller's items. The editor
 * calls fill a zeroed host record through EditorControl and read the needed fields out of it.
 */
#include "host/AnsiHostServices.h"

#include <array>
#include <cstring>

namespace kestrin {

const char* AnsiHostServices::GetMsg(Msg msg) const {
  const char* text = record_.GetMsg(record_.ModuleNumber, static_cast<int>(msg));
  // A null text from the host becomes "", so callers can put the result straight into box items.
  return text ? text : "";
}

int AnsiHostServices::Message(unsigned flags, const char* const* items, int count,
                              int buttons) const {
  unsigned hostFlags = 0;
  if (flags & kBoxWarning)
    hostFlags |= kMessageWarning;
  if (flags & kBoxLeftAlign)
    hostFlags |= kMessageLeftAlign;
  return record_.Message(record_.ModuleNumber, hostFlags, nullptr, items, count, buttons);
}

int AnsiHostServices::Dialog(DialogItem* items, int count) const {
  // Checked before any copy: hostItems holds exactly kMostDialogItems records, so a larger count
  // would index past its end.
  if (count < 0 || count > kMostDialogItems)
    return -1;
  std::array<FarDialogItem, kMostDialogItems> hostItems;
  for (int i = 0; i < count; ++i) {
    const DialogItem& item = items[i];
    FarDialogItem& host = hostItems[static_cast<std::size_t>(i)];
    // Every byte set: the check-box state's slot is wider than the state on
    // 64-bit hosts.
    std::memset(&host, 0, sizeof host);
    host.Type = item.Type;
    host.X1 = item.X1;
    host.Y1 = item.Y1;
    host.X2 = item.X2;
    host.Y2 = item.Y2;
    host.Focus = item.Focus;
    host.Selected = item.Selected;
    host.Flags = item.Flags;
    host.DefaultButton = item.DefaultButton;
    static_assert(sizeof host.Data == sizeof item.Data);
    std::memcpy(host.Data, item.Data, sizeof host.Data);
  }
  // These arguments give the centred 75-by-19 dialog without a help topic that
  // HostServices::Dialog promises.
  const int result =
      record_.Dialog(record_.ModuleNumber, -1, -1, 75, 19, nullptr, hostItems.data(), count);
  // The copy back runs whatever the result, so it also runs when the dialog was dismissed.
  for (int i = 0; i < count; ++i) {
    const FarDialogItem& host = hostItems[static_cast<std::size_t>(i)];
    DialogItem& item = items[i];
    item.Focus = host.Focus;
    item.Selected = host.Selected;
    item.Flags = host.Flags;
    item.DefaultButton = host.DefaultButton;
    // Byte for byte: a text that fills the item comes back unterminated and
    // is read within the item.
    std::memcpy(item.Data, host.Data, sizeof item.Data);
  }
  return result;
}

HostHandle AnsiHostServices::SaveScreen() const {
  return record_.SaveScreen(0, 0, -1, -1);
}

void AnsiHostServices::RestoreScreen(HostHandle screen) const {
  record_.RestoreScreen(screen);
}

int AnsiHostServices::Viewer(const char* path, unsigned flags) const {
  unsigned hostFlags = 0;
  if (flags & kViewNonModal)
    hostFlags |= kViewerNonModal;
  if (flags & kViewDeleteOnClose)
    hostFlags |= kViewerDeleteOnClose;
  return record_.Viewer(path, path, 0, 0, -1, -1, hostFlags);
}

EditorBlock AnsiHostServices::GetEditorBlock() const {
  EditorInfo info;
  std::memset(&info, 0, sizeof info);
  record_.EditorControl(kEditorGetInfo, &info);
  return EditorBlock{info.BlockType, info.BlockStartLine};
}

bool AnsiHostServices::GetEditorLine(int number, EditorLine& line) const {
  EditorGetString host;
  std::memset(&host, 0, sizeof host);
  host.StringNumber = number;
  // Reset first, so a false return leaves the caller's line at its defaults rather than holding an
  // earlier line's values.
  line = EditorLine{};
  if (record_.EditorControl(kEditorGetString, &host) == 0)
    return false;
  line.Text = host.StringText;
  // A null text, or a length of 0 or less, yields Length 0: StringLength -1 gives an empty line.
  line.Length = host.StringText != nullptr && host.StringLength > 0 ? host.StringLength : 0;
  line.SelStart = host.SelStart;
  line.SelEnd = host.SelEnd;
  return true;
}

}  // namespace kestrin
