/*
 * Adapts the core's host calls to the host's record of function pointers, converting UTF-8 and
 * UTF-16 into buffers the adapter owns. Most services first check that the pointers they need are
 * set, and answer with -1, 0, false, an empty value or nothing when they are not. The buffers are
 * reused by later calls, so a text handed out stays valid only until the service fills that buffer
 * again. The const methods write them through mutable members. A dialog is built, run, read back
 * and freed in that order, because its results can only be asked for while it exists.
 */
#include "native/NativeHostServices.h"

#include <algorithm>
#include <cstring>

#include "text/FixedText.h"
#include "text/Utf16.h"

namespace kestrin {

namespace {

bool IsInvalid(far3::Handle handle) {
  // Treats both a null handle and one with all bits set as no dialog.
  return handle == nullptr || handle == reinterpret_cast<far3::Handle>(~std::uintptr_t{0});
}

// The length of a terminated UTF-16 text, looked for no further than `limit`.
std::size_t BoundedLength16(const char16_t* text, std::size_t limit) {
  std::size_t length = 0;
  // Also stops at `limit`, so a text without a terminator is never read past that many units.
  while (length < limit && text[length] != u'\0')
    ++length;
  return length;
}

bool IsEdit(std::int32_t type) {
  return type == kDiEdit || type == kDiPasswordEdit;
}

}  // namespace

const far3::Guid NativeHostServices::kDialogGuid = {
    0x946b8e26, 0xf69e, 0x4fba, {0x87, 0xf7, 0xcb, 0x5f, 0xff, 0x76, 0x4c, 0xe0}};
const far3::Guid NativeHostServices::kBoxGuid = {
    0x1a63b3f0, 0x68eb, 0x4014, {0x98, 0xa2, 0x85, 0xa1, 0x52, 0xc0, 0xfd, 0xd7}};

NativeHostServices::NativeHostServices(const far3::Guid& plugin,
                                       const far3::PluginStartupInfo& record)
    : plugin_(plugin), record_(record), settings_(plugin, record) {}

const char* NativeHostServices::GetMsg(Msg msg) const {
  const auto number = static_cast<std::size_t>(msg);
  if (number >= messages_.size() || record_.GetMsg == nullptr)
    return "";
  std::array<char, 512>& slot = messages_[number];
  const char16_t* text = record_.GetMsg(&plugin_, static_cast<std::intptr_t>(number));
  if (text == nullptr) {
    slot[0] = '\0';
    return slot.data();
  }
  // A message longer than its slot is shown cut at a character's end.
  Utf16ToUtf8(text, BoundedLength16(text, 4 * slot.size()), slot.data(), slot.size());
  return slot.data();
}

int NativeHostServices::Message(unsigned flags, const char* const* items, int count,
                                int buttons) const {
  if (count < 0 || count > kMostBoxItems || record_.Message == nullptr)
    return -1;
  std::array<const char16_t*, kMostBoxItems> texts{};
  for (int i = 0; i < count; ++i) {
    // Item i is converted into box buffer i, and a null item is shown as an empty line.
    auto& room = boxTexts_[static_cast<std::size_t>(i)];
    const char* item = items[i] != nullptr ? items[i] : "";
    Utf8ToUtf16(item, std::strlen(item), room.data(), room.size());
    texts[static_cast<std::size_t>(i)] = room.data();
  }
  // Never FAR 3's "all items in one string" flag: every item is its own.
  std::uint64_t hostFlags = 0;
  if (flags & kBoxWarning)
    hostFlags |= far3::kFmsgWarning;
  if (flags & kBoxLeftAlign)
    hostFlags |= far3::kFmsgLeftAlign;
  // The host gets pointers into boxTexts_ through `texts`, and its answer, cast to int, is
  // returned as it comes.
  return static_cast<int>(record_.Message(&plugin_, &kBoxGuid, hostFlags, nullptr, texts.data(),
                                          static_cast<std::size_t>(count), buttons));
}

int NativeHostServices::Dialog(DialogItem* items, int count) const {
  if (count <= 0 || count > kMostDialogItems || record_.DialogInit == nullptr ||
      record_.DialogRun == nullptr || record_.DialogFree == nullptr ||
      record_.SendDlgMessage == nullptr)
    return -1;
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const DialogItem& item = items[i];
    far3::FarDialogItem& host = dialogItems_[index];
    // Zeroing first leaves every host field not copied below at zero.
    std::memset(&host, 0, sizeof host);
    host.Type = item.Type;
    host.X1 = item.X1;
    host.Y1 = item.Y1;
    host.X2 = item.X2;
    host.Y2 = item.Y2;
    host.Selected = item.Selected;
    host.Flags = item.Flags;
    if (item.Focus != 0)
      host.Flags |= far3::kDifFocus;
    if (item.DefaultButton != 0)
      host.Flags |= far3::kDifDefaultButton;
    auto& text = dialogTexts_[index];
    // The item's text is read no further than the size of its array, so a Data without a
    // terminator still converts within bounds.
    Utf8ToUtf16(item.Data, BoundedLength(item.Data, sizeof item.Data), text.data(), text.size());
    host.Data = text.data();
    // An edit line takes no more characters than its item can hand back.
    host.MaxLength = IsEdit(item.Type) ? kDialogItemTextSize - 1 : 0;
  }

  const far3::Handle dialog =
      record_.DialogInit(&plugin_, &kDialogGuid, -1, -1, 75, 19, nullptr, dialogItems_.data(),
                         static_cast<std::size_t>(count), 0, 0, nullptr, nullptr);
  if (IsInvalid(dialog))
    return -1;
  const auto result = static_cast<int>(record_.DialogRun(dialog));

  // The host keeps the texts and states in its own copy of the items: asked
  // for, item by item, while the dialog still exists.
  for (int i = 0; i < count; ++i) {
    DialogItem& item = items[i];
    if (item.Type == kDiCheckBox) {
      item.Selected =
          static_cast<std::int32_t>(record_.SendDlgMessage(dialog, far3::kDmGetCheck, i, nullptr));
    } else if (IsEdit(item.Type)) {
      far3::FarDialogItemData data{};
      data.StructSize = sizeof data;
      // One unit less than the buffer is offered, so a terminator always has room.
      data.PtrLength = readBack_.size() - 1;
      data.PtrData = readBack_.data();
      readBack_[0] = u'\0';
      const auto length = record_.SendDlgMessage(dialog, far3::kDmGetText, i, &data);
      // The smaller of the host's reported length and the units before a terminator is taken: a
      // reported 10 with a terminator after 7 units converts 7, and a negative length converts
      // nothing.
      const std::size_t units =
          std::min<std::size_t>(length > 0 ? static_cast<std::size_t>(length) : 0,
                                BoundedLength16(readBack_.data(), readBack_.size() - 1));
      Utf16ToUtf8(readBack_.data(), units, item.Data, sizeof item.Data);
    }
  }
  // Freed only after every item is read back; items that are neither check boxes nor edits keep
  // the values they came with.
  record_.DialogFree(dialog);
  return result;
}

HostHandle NativeHostServices::SaveScreen() const {
  // A null handle means no screen could be saved, and RestoreScreen then passes it on as it is.
  return record_.SaveScreen != nullptr ? record_.SaveScreen(0, 0, -1, -1) : nullptr;
}

void NativeHostServices::RestoreScreen(HostHandle screen) const {
  if (record_.RestoreScreen != nullptr)
    record_.RestoreScreen(screen);
}

int NativeHostServices::Viewer(const char* path, unsigned flags) const {
  if (record_.Viewer == nullptr)
    return 0;
  // A path that does not fit would name another file: not shown.
  if (Utf8ToUtf16(path, std::strlen(path), viewerPath_.data(), viewerPath_.size()).Cut)
    return 0;
  std::uint64_t hostFlags = 0;
  if (flags & kViewNonModal)
    hostFlags |= far3::kVfNonModal;
  if (flags & kViewDeleteOnClose)
    hostFlags |= far3::kVfDeleteOnClose;
  // The converted path serves as both file name and title, and the viewer is told the file is
  // UTF-8.
  return static_cast<int>(record_.Viewer(viewerPath_.data(), viewerPath_.data(), 0, 0, -1, -1,
                                         hostFlags, far3::kCodePageUtf8));
}

EditorBlock NativeHostServices::GetEditorBlock() const {
  if (record_.EditorControl == nullptr)
    return {};
  far3::EditorInfo info;
  // The record is zeroed and given its size before the host fills it; if the host call fails, a
  // default block is returned.
  std::memset(&info, 0, sizeof info);
  info.StructSize = sizeof info;
  if (record_.EditorControl(far3::kCurrentEditor, far3::kEctlGetInfo, 0, &info) == 0)
    return {};
  EditorBlock block;
  block.Type = static_cast<std::int32_t>(info.BlockType);
  // A start line that is negative or beyond the int32 range becomes 0.
  block.StartLine = info.BlockStartLine >= 0 && info.BlockStartLine <= INT32_MAX
                        ? static_cast<std::int32_t>(info.BlockStartLine)
                        : 0;
  return block;
}

bool NativeHostServices::GetEditorLine(int number, EditorLine& line) const {
  line = EditorLine{};
  if (record_.EditorControl == nullptr)
    return false;
  far3::EditorGetString host;
  std::memset(&host, 0, sizeof host);
  host.StructSize = sizeof host;
  host.StringNumber = number;
  if (record_.EditorControl(far3::kCurrentEditor, far3::kEctlGetString, 0, &host) == 0)
    return false;
  // Text points into line_, shared by every call, so it holds only until the next GetEditorLine;
  // it stays empty when the line has no selected part.
  line.Text = line_.data();
  line_[0] = '\0';
  if (host.SelStart < 0)
    return true;  // the line holds no part of the block

  // Column blocks count screen columns, which may lie past the line's end:
  // the selection is clamped to the text there is.
  const std::intptr_t length =
      host.StringText != nullptr && host.StringLength > 0 ? host.StringLength : 0;
  const std::intptr_t start = std::min(host.SelStart, length);
  // For a line of 5 units, SelStart 3 and SelEnd 10 give 3 to 5, 2 units; SelEnd -1 runs to the
  // line's end; SelStart 8 gives 5 to 5, nothing.
  const std::intptr_t end =
      host.SelEnd < 0 ? length : std::max(start, std::min(host.SelEnd, length));
  const auto units = static_cast<std::size_t>(end - start);
  line.SelStart = 0;
  // A longer part is not converted at all: Text stays empty with Length 0, and only Cut marks it.
  if (units > kLongestLinePart) {
    line.Cut = true;
    line.SelEnd = 0;
    return true;
  }
  // line_ has three bytes per UTF-16 unit plus a terminator, enough for the UTF-8 of any part that
  // passed the length check.
  const ConvertedText text =
      Utf16ToUtf8(host.StringText + start, units, line_.data(), line_.size());
  line.Length = static_cast<std::int32_t>(text.Length);
  line.SelEnd = line.Length;
  line.Cut = text.Cut;
  return true;
}

}  // namespace kestrin
