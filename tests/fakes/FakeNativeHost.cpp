/*
 * Implements a test host for the wide-character ABI. The startup record is a raw byte buffer with
 * function slots written at fixed offsets, and every structure the module passes is read or
 * written with Get/Put at byte offsets instead of through typed structs. C-linkage thunks forward
 * to the single live instance held in `current`. Messages are loaded once in UTF-8 and widened;
 * strings from the module are narrowed back to UTF-8 for the record. Screens, dialogs and settings
 * handles are counted in liveScreens, liveDialogs and liveSettings so a test can check every one
 * was closed. Settings writes are held per handle and merged into texts and numbers only when
 * command 1 closes the handle.
 */
#include "fakes/FakeNativeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "LanguageFile.h"
#include "fakes/FakeHost.h"

namespace kestrin::test {

namespace {

// Set by the constructor and cleared only by the destructor of the instance it points at.
FakeNativeHost* current = nullptr;

// memcpy copies raw bytes, so any offset works without alignment or typed-pointer access. Offsets
// count bytes from `base`.
template <typename T>
T Get(const void* base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
  return value;
}

template <typename T>
void Put(void* base, std::size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

// A null pointer becomes an empty string; otherwise the text is copied up to its terminator.
std::u16string Terminated(const char16_t* text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

extern "C" {
const char16_t* NativeGetMsgThunk(const void* plugin, std::intptr_t msg) {
  return FakeNativeHost::Current()->OnGetMsg(plugin, msg);
}
std::intptr_t NativeMessageThunk(const void* plugin, const void* id, std::uint64_t flags,
                                 const char16_t* help, const char16_t* const* items,
                                 std::size_t count, std::intptr_t buttons) {
  return FakeNativeHost::Current()->OnMessage(plugin, id, flags, help, items, count, buttons);
}
void* NativeSaveScreenThunk(std::intptr_t x1, std::intptr_t y1, std::intptr_t x2,
                            std::intptr_t y2) {
  return FakeNativeHost::Current()->OnSaveScreen(x1, y1, x2, y2);
}
void NativeRestoreScreenThunk(void* screen) {
  FakeNativeHost::Current()->OnRestoreScreen(screen);
}
// The four coordinates are dropped; only the path, title, flags and code page reach OnViewer.
std::intptr_t NativeViewerThunk(const char16_t* file, const char16_t* title, std::intptr_t,
                                std::intptr_t, std::intptr_t, std::intptr_t, std::uint64_t flags,
                                std::uintptr_t codePage) {
  return FakeNativeHost::Current()->OnViewer(file, title, flags, codePage);
}
std::intptr_t NativeEditorControlThunk(std::intptr_t editor, std::int32_t command,
                                       std::intptr_t param1, void* param2) {
  return FakeNativeHost::Current()->OnEditorControl(editor, command, param1, param2);
}
// The help text, the trailing flags and the two trailing pointers are discarded.
void* NativeDialogInitThunk(const void* plugin, const void* id, std::intptr_t x1, std::intptr_t y1,
                            std::intptr_t x2, std::intptr_t y2, const char16_t*, const void* items,
                            std::size_t count, std::intptr_t, std::uint64_t, void*, void*) {
  return FakeNativeHost::Current()->OnDialogInit(plugin, id, x1, y1, x2, y2, items, count);
}
std::intptr_t NativeDialogRunThunk(void* dialog) {
  return FakeNativeHost::Current()->OnDialogRun(dialog);
}
void NativeDialogFreeThunk(void* dialog) {
  FakeNativeHost::Current()->OnDialogFree(dialog);
}
std::intptr_t NativeSendDlgMessageThunk(void* dialog, std::intptr_t msg, std::intptr_t param1,
                                        void* param2) {
  return FakeNativeHost::Current()->OnSendDlgMessage(dialog, msg, param1, param2);
}
std::intptr_t NativeSettingsControlThunk(void* handle, std::int32_t command, std::intptr_t param1,
                                         void* param2) {
  return FakeNativeHost::Current()->OnSettingsControl(handle, command, param1, param2);
}
}

template <typename Fn>
void PutFunction(void* base, std::size_t offset, Fn fn) {
  // The function's address goes into an 8-byte slot as a void*.
  Put(base, offset, reinterpret_cast<void*>(fn));
}

}  // namespace

// Decodes UTF-8 by the range of the lead byte and adds 6 bits per continuation byte. For example,
// "é" = C3 A9 gives c = 0x03, then (0x03 << 6) | 0x29 = 0xE9. Code points from 0x10000 up become
// surrogate pairs: U+1F600 gives 0xD83D followed by 0xDE00.
std::u16string FakeWiden(const std::string& utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0)
      c = b & 0x07, n = 4;
    else if (b >= 0xE0)
      c = b & 0x0F, n = 3;
    else if (b >= 0xC0)
      c = b & 0x1F, n = 2;
    // The loop stops at the end of the string, so a cut-off sequence uses only the bytes present.
    // `i += n` may then step past the end, which ends the outer loop.
    for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string FakeNarrow(const std::u16string& utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate is joined with the next unit. For example, 0xD83D 0xDE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

FakeNativeHost* FakeNativeHost::Current() {
  return current;
}

FakeNativeHost::FakeNativeHost() {
  std::string error;
  // Throws before `current` is set, so a failed construction leaves no live host.
  if (!lang::ReadLanguageFile(EnglishLanguageFile(), kMessageCount, messages_, error))
    throw std::runtime_error(error);
  // The texts are widened once and never changed afterwards, so pointers OnGetMsg hands out stay
  // valid for the host's life.
  for (const std::string& m : messages_)
    wideMessages_.push_back(FakeWiden(m));
  current = this;
}

FakeNativeHost::~FakeNativeHost() {
  if (current == this)
    current = nullptr;
}

const void* FakeNativeHost::Record(std::size_t size) {
  // Each call rebuilds the same buffer and returns its address, so a record from an earlier call
  // is overwritten. The size goes at offset 0, the module name at 8, and function slots at the
  // offsets below; slots not written stay zero.
  std::memset(record_, 0, sizeof record_);
  Put<std::size_t>(record_, 0, size);
  // Static, so the name's pointer in the record outlives this call.
  static const char16_t kModuleName[] = u"C:\\Far\\Plugins\\Kestrin\\kestrin3.dll";
  Put(record_, 8, static_cast<const char16_t*>(kModuleName));
  PutFunction(record_, 24, NativeMessageThunk);
  PutFunction(record_, 32, NativeGetMsgThunk);
  PutFunction(record_, 48, NativeSaveScreenThunk);
  PutFunction(record_, 56, NativeRestoreScreenThunk);
  PutFunction(record_, 96, NativeViewerThunk);
  PutFunction(record_, 120, NativeEditorControlThunk);
  PutFunction(record_, 168, NativeDialogInitThunk);
  PutFunction(record_, 176, NativeDialogRunThunk);
  PutFunction(record_, 184, NativeDialogFreeThunk);
  PutFunction(record_, 192, NativeSendDlgMessageThunk);
  PutFunction(record_, 248, NativeSettingsControlThunk);
  // What a shorter host has not got stays unknown to the module.
  if (size < kStartupSize)
    std::memset(record_ + size, 0xCD, kStartupSize - size);
  return record_;
}

const std::string& FakeNativeHost::Msg(kestrin::Msg msg) const {
  return messages_.at(static_cast<std::size_t>(msg));
}

void FakeNativeHost::SelectLines(const std::vector<std::string>& utf8) {
  lines.clear();
  for (const std::string& line : utf8)
    lines.push_back({FakeWiden(line), 0, -1});
  blockType = 1;
  blockStartLine = 0;
}

bool FakeNativeHost::IsPlugin(const void* guid) const {
  // An id matches only when pluginGuid is not all zero bytes and the 16 bytes at `guid` equal it;
  // a null id never matches.
  static const std::uint8_t zero[16] = {};
  return guid != nullptr && std::memcmp(pluginGuid, zero, 16) != 0 &&
         std::memcmp(guid, pluginGuid, 16) == 0;
}

const char16_t* FakeNativeHost::OnGetMsg(const void* plugin, std::intptr_t msg) {
  static const char16_t kEmpty[] = u"";
  // A request carrying another plugin's id gets an empty text without a test failure.
  if (!IsPlugin(plugin))
    return kEmpty;
  if (msg < 0 || msg >= static_cast<std::intptr_t>(wideMessages_.size())) {
    // ADD_FAILURE marks the test failed but lets it go on, and the module still gets a valid empty
    // text.
    ADD_FAILURE() << "message " << msg << " is past the language file: FAR offers to quit";
    return kEmpty;
  }
  return wideMessages_[static_cast<std::size_t>(msg)].c_str();
}

std::intptr_t FakeNativeHost::OnMessage(const void* plugin, const void* id, std::uint64_t flags,
                                        const char16_t*, const char16_t* const* items,
                                        std::size_t count, std::intptr_t buttons) {
  EXPECT_TRUE(IsPlugin(plugin));
  // With fewer than two items, nothing is recorded and the result is -1.
  if (count < 2)
    return -1;
  NativeBox box;
  box.flags = flags;
  box.idIsNull = id == nullptr;
  box.buttons = buttons;
  // A null item becomes an empty string here, not "(null)" as in FakeHost.
  for (std::size_t i = 0; i < count; ++i)
    box.items.push_back(FakeNarrow(Terminated(items[i])));
  boxes.push_back(box);
  // A box with no buttons returns -1 without using up a scripted answer. Otherwise the next answer
  // is used, or 0 once the script is empty.
  if (buttons == 0)
    return -1;
  if (boxAnswers.empty())
    return 0;
  const std::intptr_t answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

void* FakeNativeHost::OnSaveScreen(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  ++liveScreens;
  // nextHandle_ is shared with dialogs and settings, so the three kinds of handle never collide.
  return reinterpret_cast<void*>(nextHandle_++);
}

void FakeNativeHost::OnRestoreScreen(void* screen) {
  // Any non-null handle lowers the count, without checking that it was handed out or still open.
  if (screen != nullptr)
    --liveScreens;
}

std::intptr_t FakeNativeHost::OnViewer(const char16_t* file, const char16_t* title,
                                       std::uint64_t flags, std::uintptr_t codePage) {
  NativeView view;
  view.path = FakeNarrow(Terminated(file));
  view.title = FakeNarrow(Terminated(title));
  view.flags = flags;
  view.codePage = codePage;
  // The content is captured before any deletion, so the record keeps the file as it was handed
  // over.
  view.content = ViewedContent(readFile, view.path);
  views.push_back(view);
  // Bit 0x2 of the flags alone decides deletion; this host has no deleteOnView switch.
  if (flags & 0x2)
    RemoveViewed(removeFile, view.path);
  return 1;
}

std::intptr_t FakeNativeHost::OnEditorControl(std::intptr_t editor, std::int32_t command,
                                              std::intptr_t, void* param2) {
  // Only editor -1 is expected. Another value fails the test but is still answered.
  EXPECT_EQ(editor, -1);
  // Both commands read the structure size the module declares from its first 8 bytes.
  const auto size = Get<std::size_t>(param2, 0);
  // The size is recorded even when it is too small. Below 152 the call returns 0 and leaves the
  // structure untouched.
  if (command == 6) {
    editorInfoSizes.push_back(static_cast<std::intptr_t>(size));
    if (size < 152)
      return 0;
    // Every field the editor has, none of them the block's.
    for (std::size_t offset = 8; offset < 152; offset += 8)
      Put<std::intptr_t>(param2, offset, static_cast<std::intptr_t>(900 + offset));
    Put<std::intptr_t>(param2, 88, blockType);
    // When there is no block (blockType 0), the start line is reported as 0.
    Put<std::intptr_t>(param2, 96, blockType != 0 ? blockStartLine : 0);
    Put<std::uintptr_t>(param2, 144, 65001);
    return 1;
  }
  if (command == 0) {
    // Reads the line number at offset 8 and writes length, text, line end and selection at 16 to
    // 48, so the structure needs at least 56 bytes.
    if (size < 56)
      return 0;
    const auto number = Get<std::intptr_t>(param2, 8);
    if (number < 0 || number >= static_cast<std::intptr_t>(lines.size()))
      return 0;
    const NativeLine& line = lines[static_cast<std::size_t>(number)];
    Put<std::intptr_t>(param2, 16, static_cast<std::intptr_t>(line.text.size()));
    // Points into `lines`, so it stays valid only until the test changes the lines. The line end
    // is a static "\r\n".
    Put<const char16_t*>(param2, 24, line.text.data());
    Put<const char16_t*>(param2, 32, u"\r\n");
    Put<std::intptr_t>(param2, 40, line.selStart);
    Put<std::intptr_t>(param2, 48, line.selEnd);
    return 1;
  }
  return 0;
}

void* FakeNativeHost::OnDialogInit(const void* plugin, const void* id, std::intptr_t x1,
                                   std::intptr_t y1, std::intptr_t x2, std::intptr_t y2,
                                   const void* items, std::size_t count) {
  // A rejected call returns an all-ones handle, not null. It records nothing and leaves
  // liveDialogs unchanged.
  if (!IsPlugin(plugin) || id == nullptr || items == nullptr || count == 0)
    return reinterpret_cast<void*>(~std::uintptr_t{0});
  auto dialog = std::make_unique<NativeDialog>();
  dialog->x1 = x1, dialog->y1 = y1, dialog->x2 = x2, dialog->y2 = y2;
  // The host copies the items: the module's array is never looked at again.
  for (std::size_t i = 0; i < count; ++i) {
    // Items are 112 bytes apart. Only the fields read below are kept, and each text is copied.
    const auto* item = static_cast<const unsigned char*>(items) + 112 * i;
    NativeItem copy;
    copy.type = Get<std::int32_t>(item, 0);
    copy.x1 = Get<std::intptr_t>(item, 8);
    copy.y1 = Get<std::intptr_t>(item, 16);
    copy.x2 = Get<std::intptr_t>(item, 24);
    copy.y2 = Get<std::intptr_t>(item, 32);
    copy.selected = Get<std::intptr_t>(item, 40);
    copy.flags = Get<std::uint64_t>(item, 64);
    copy.text = Terminated(Get<const char16_t*>(item, 72));
    copy.maxLength = Get<std::size_t>(item, 80);
    dialog->items.push_back(copy);
  }
  void* handle = reinterpret_cast<void*>(nextHandle_++);
  openDialogs_[handle] = std::move(dialog);
  ++liveDialogs;
  return handle;
}

std::intptr_t FakeNativeHost::OnDialogRun(void* handle) {
  // at() throws for a handle that was never opened or was already freed.
  NativeDialog& dialog = *openDialogs_.at(handle);
  // `shown` is copied before the answer runs, so `dialogs` records the items as shown. The
  // answer's edits stay in the open dialog, where OnSendDlgMessage reads them.
  NativeDialog shown = dialog;
  // An unscripted showing returns 17.
  std::intptr_t result = 17;
  if (!dialogAnswers.empty()) {
    result = dialogAnswers.front()(dialog.items);
    dialogAnswers.pop_front();
  } else if (dialogs.size() > 50) {
    result = -1;
  }
  // An edit line holds no more than its limit.
  for (NativeItem& item : dialog.items) {
    // The limit applies to the answer's edits. With maxLength 4, "abcdef" becomes "abcd"; a
    // maxLength of 0 means no limit.
    if (item.maxLength != 0 && item.text.size() > item.maxLength)
      item.text.resize(item.maxLength);
  }
  shown.result = result;
  dialogs.push_back(shown);
  return result;
}

void FakeNativeHost::OnDialogFree(void* handle) {
  // Freeing an unknown or already-freed handle leaves the count alone.
  if (openDialogs_.erase(handle) != 0)
    --liveDialogs;
}

std::intptr_t FakeNativeHost::OnSendDlgMessage(void* handle, std::intptr_t msg,
                                               std::intptr_t param1, void* param2) {
  const auto found = openDialogs_.find(handle);
  // An unknown dialog, or an item number out of range, gives 0.
  if (found == openDialogs_.end())
    return 0;
  std::vector<NativeItem>& items = found->second->items;
  if (param1 < 0 || param1 >= static_cast<std::intptr_t>(items.size()))
    return 0;
  const NativeItem& item = items[static_cast<std::size_t>(param1)];
  if (msg == 25)
    return item.selected;
  // With a null param2 the result is the text length. Otherwise the call reads the room at 8 and
  // the buffer at 16 and copies min(room, length) units: "hello" with room 3 gives "hel" and
  // returns 3.
  if (msg == 7) {
    if (param2 == nullptr)
      return static_cast<std::intptr_t>(item.text.size());
    const auto room = Get<std::size_t>(param2, 8);
    auto* data = Get<char16_t*>(param2, 16);
    const std::size_t length = std::min(room, item.text.size());
    std::memcpy(data, item.text.data(), length * sizeof(char16_t));
    // The terminator goes at data[length], so the buffer must hold room + 1 units.
    data[length] = u'\0';
    return static_cast<std::intptr_t>(length);
  }
  return 0;
}

std::intptr_t FakeNativeHost::OnSettingsControl(void* handle, std::int32_t command,
                                                std::intptr_t param1, void* param2) {
  if (command == 0) {
    // Every open request's param1 is recorded, even one that is then refused.
    settingsLocations.push_back(param1);
    EXPECT_GE(Get<std::size_t>(param2, 0), 32u);
    // The plugin id is read at offset 8 of param2, and the new handle is written at offset 24.
    if (!IsPlugin(static_cast<unsigned char*>(param2) + 8))
      return 0;
    void* created = reinterpret_cast<void*>(nextHandle_++);
    openSettings_[created] = std::make_unique<SettingsHandle>();
    Put<void*>(param2, 24, created);
    ++liveSettings;
    return 1;
  }
  const auto found = openSettings_.find(handle);
  if (found == openSettings_.end())
    return 0;
  SettingsHandle& open = *found->second;
  // Pending texts are merged first, then numbers. A name pending as both ends up a number, and
  // each merge removes any entry of the other type with that name.
  if (command == 1) {
    // Committed now, and only now.
    for (const auto& [name, value] : open.texts) {
      texts[name] = value;
      numbers.erase(name);
    }
    for (const auto& [name, value] : open.numbers) {
      numbers[name] = value;
      texts.erase(name);
    }
    openSettings_.erase(found);
    --liveSettings;
    return 1;
  }
  // All other commands expect at least 48 bytes and a zero at offset 8. The name is at 16, the
  // type at 24 and the value at 32.
  EXPECT_GE(Get<std::size_t>(param2, 0), 48u);
  EXPECT_EQ(Get<std::size_t>(param2, 8), 0u);
  const std::u16string name = Terminated(Get<const char16_t*>(param2, 16));
  const auto type = Get<std::int32_t>(param2, 24);
  if (command == 2) {
    // Writes go only to this handle's pending maps. Types other than 3 (text) and 2 (number) give
    // 0.
    if (type == 3)
      open.texts[name] = Terminated(Get<const char16_t*>(param2, 32));
    else if (type == 2)
      open.numbers[name] = Get<std::uint64_t>(param2, 32);
    else
      return 0;
    return 1;
  }
  if (command == 3) {
    if (type == 3) {
      const std::u16string* value = nullptr;
      // The handle's pending value comes before the committed one.
      if (open.texts.count(name) != 0)
        value = &open.texts[name];
      else if (texts.count(name) != 0)
        value = &texts[name];
      if (value == nullptr)
        return 0;
      // The module gets a pointer to the copy kept in the handle's handedOut, not to either map's
      // string.
      open.handedOut.push_back(*value);
      Put<const char16_t*>(param2, 32, open.handedOut.back().c_str());
      return 1;
    }
    if (type == 2) {
      if (open.numbers.count(name) != 0)
        Put<std::uint64_t>(param2, 32, open.numbers[name]);
      else if (numbers.count(name) != 0)
        Put<std::uint64_t>(param2, 32, numbers[name]);
      else
        return 0;
      return 1;
    }
  }
  return 0;
}

}  // namespace kestrin::test
