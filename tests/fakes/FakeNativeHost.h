// A FAR 3 host for the native module's tests, written from the host's
// documented layouts (64-bit offsets) and never from the module's own
// declarations: it lays out the services record and reads and writes every
// record the module passes byte by byte, at the documented offsets. It
// behaves as FAR 3 does where the module could go wrong: the dialog copies
// its items and writes nothing back, texts are read through the dialog's
// messages until the dialog is freed, a box of fewer than two items is
// refused, a message number past the language file is a test failure, and
// settings written through a handle are committed only when it is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/Messages.h"

namespace kestrin::test {

static_assert(sizeof(void*) == 8, "the fake native host lays out the 64-bit records");

// UTF-16 <-> UTF-8 for the fake's bookkeeping, its own and independent of the
// module's conversions.
std::u16string FakeWiden(const std::string& utf8);
std::string FakeNarrow(const std::u16string& utf16);

struct NativeBox {
  std::uint64_t flags = 0;
  bool idIsNull = true;
  std::vector<std::string> items;  // UTF-8
  std::intptr_t buttons = 0;
};

// One item as the host's copy of the dialog holds it.
struct NativeItem {
  std::int32_t type = 0;
  std::intptr_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::intptr_t selected = 0;
  std::uint64_t flags = 0;
  std::u16string text;
  std::size_t maxLength = 0;
};

struct NativeDialog {
  std::intptr_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<NativeItem> items;  // as the module passed them
  std::intptr_t result = 0;
};

struct NativeLine {
  std::u16string text;
  std::intptr_t selStart = 0;
  std::intptr_t selEnd = -1;
};

struct NativeView {
  std::string path;  // UTF-8
  std::string title;
  std::uint64_t flags = 0;
  std::uintptr_t codePage = 0;
  std::string content;
};

class FakeNativeHost {
 public:
  static constexpr std::size_t kStartupSize = 280;

  // The answer to one showing of the dialog: may change the host's copy of
  // the items (typing, checking); returns the closing item.
  using DialogAnswer = std::function<std::intptr_t(std::vector<NativeItem>& items)>;

  FakeNativeHost();
  ~FakeNativeHost();
  FakeNativeHost(const FakeNativeHost&) = delete;
  FakeNativeHost& operator=(const FakeNativeHost&) = delete;

  // The services record, to hand to SetStartupInfoW; `size` is the StructSize
  // the host claims (and the bytes it fills).
  const void* Record(std::size_t size = kStartupSize);
  // The plugin's GUID, as its GetGlobalInfoW gave it: the one GetMsg,
  // Message, DialogInit and SettingsControl must name.
  std::uint8_t pluginGuid[16] = {};

  const std::string& Msg(kestrin::Msg msg) const;

  // --- Script ---------------------------------------------------------------
  std::intptr_t blockType = 1;
  std::intptr_t blockStartLine = 0;
  std::vector<NativeLine> lines;
  void SelectLines(const std::vector<std::string>& utf8);
  std::deque<DialogAnswer> dialogAnswers;  // default: press item 17
  std::deque<std::intptr_t> boxAnswers;    // default 0
  std::function<std::string(const std::string&)> readFile;
  std::function<void(const std::string&)> removeFile;

  // --- Record ---------------------------------------------------------------
  std::vector<NativeBox> boxes;
  std::vector<NativeDialog> dialogs;
  std::vector<NativeView> views;
  std::vector<std::intptr_t> editorInfoSizes;  // StructSize of every ECTL_GETINFO
  int liveScreens = 0;
  int liveDialogs = 0;
  int liveSettings = 0;
  std::vector<std::intptr_t> settingsLocations;  // Param1 of every SCTL_CREATE
  // The committed settings store: texts and numbers by name.
  std::map<std::u16string, std::u16string> texts;
  std::map<std::u16string, std::uint64_t> numbers;

  // The services' bodies, reached through the record.
  const char16_t* OnGetMsg(const void* plugin, std::intptr_t msg);
  std::intptr_t OnMessage(const void* plugin, const void* id, std::uint64_t flags,
                          const char16_t* help, const char16_t* const* items, std::size_t count,
                          std::intptr_t buttons);
  void* OnSaveScreen(std::intptr_t x1, std::intptr_t y1, std::intptr_t x2, std::intptr_t y2);
  void OnRestoreScreen(void* screen);
  std::intptr_t OnViewer(const char16_t* file, const char16_t* title, std::uint64_t flags,
                         std::uintptr_t codePage);
  std::intptr_t OnEditorControl(std::intptr_t editor, std::int32_t command, std::intptr_t param1,
                                void* param2);
  void* OnDialogInit(const void* plugin, const void* id, std::intptr_t x1, std::intptr_t y1,
                     std::intptr_t x2, std::intptr_t y2, const void* items, std::size_t count);
  std::intptr_t OnDialogRun(void* dialog);
  void OnDialogFree(void* dialog);
  std::intptr_t OnSendDlgMessage(void* dialog, std::intptr_t msg, std::intptr_t param1,
                                 void* param2);
  std::intptr_t OnSettingsControl(void* handle, std::int32_t command, std::intptr_t param1,
                                  void* param2);

  static FakeNativeHost* Current();

 private:
  bool IsPlugin(const void* guid) const;

  alignas(8) unsigned char record_[kStartupSize] = {};
  std::vector<std::string> messages_;
  std::vector<std::u16string> wideMessages_;
  std::map<void*, std::unique_ptr<NativeDialog>> openDialogs_;
  struct SettingsHandle {
    std::map<std::u16string, std::u16string> texts;
    std::map<std::u16string, std::uint64_t> numbers;
    std::deque<std::u16string> handedOut;
  };
  std::map<void*, std::unique_ptr<SettingsHandle>> openSettings_;
  std::uintptr_t nextHandle_ = 0x7000;
};

}  // namespace kestrin::test
