// The host as the core reaches it: the services the stages use, in the
// module's own terms (UTF-8 or the host's single-byte texts as they come, the
// module's own dialog items and flags). One adapter implements it for each
// plugin interface of the file manager: AnsiHostServices for the 1.x
// interface, NativeHostServices for FAR 3's native one. No stage knows which
// one it runs on.
#pragma once

#include <cstdint>

#include "host/DialogItem.h"
#include "host/HostHandle.h"
#include "host/Messages.h"
#include "host/SettingsStore.h"

namespace kestrin {

// Message box flags, the module's own values; each adapter maps them to its
// host's.
inline constexpr unsigned kBoxWarning = 0x1;    // warning colours
inline constexpr unsigned kBoxLeftAlign = 0x2;  // lines flush left

// Viewer flags, the module's own values.
inline constexpr unsigned kViewNonModal = 0x1;
inline constexpr unsigned kViewDeleteOnClose = 0x2;  // the file, then its folder if empty

// The editor's selected block: its kind (0: nothing selected) and first line.
struct EditorBlock {
  std::int32_t Type = 0;
  std::int32_t StartLine = 0;
};

// One editor line as the capture reads it: `Text` holds `Length` bytes, not
// terminated; the selection runs from byte SelStart (-1: the line holds no
// part of the block) to SelEnd (exclusive; -1: to the end of the line).
// `Cut` says the adapter could not hand over the whole selected part.
struct EditorLine {
  const char* Text = nullptr;
  std::int32_t Length = 0;
  std::int32_t SelStart = -1;
  std::int32_t SelEnd = -1;
  bool Cut = false;
};

class HostServices {
 public:
  HostServices() = default;
  virtual ~HostServices() = default;
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  // The text of message `msg`, asked of the host anew on every call; "" when
  // the host has none. The text stays valid at least until the same message
  // is asked for again.
  virtual const char* GetMsg(Msg msg) const = 0;

  // Shows a message box: item 0 is the title, the last `buttons` items are
  // buttons; `flags` are kBox* values. Returns the chosen button from 0, or
  // -1 when dismissed; without buttons the box is drawn and the call returns
  // at once.
  virtual int Message(unsigned flags, const char* const* items, int count, int buttons) const = 0;

  // Runs the dialog centred, 75 by 19, without a help topic, and writes the
  // texts and check states the user left back into `items`. Returns the
  // number of the item that closed it, or a negative number when the dialog
  // was dismissed or could not be shown.
  virtual int Dialog(DialogItem* items, int count) const = 0;

  // Takes a snapshot of the whole screen.
  virtual HostHandle SaveScreen() const = 0;
  // Redraws the snapshot and releases it.
  virtual void RestoreScreen(HostHandle screen) const = 0;

  // Opens the report `path` in a whole-screen viewer with `path` as its
  // title; `flags` are kView* values. Returns the host's result.
  virtual int Viewer(const char* path, unsigned flags) const = 0;

  // The current editor's selected block.
  virtual EditorBlock GetEditorBlock() const = 0;

  // Asks the editor for line `number`. Returns false when there is no such
  // line; otherwise `line` describes it until the next call.
  virtual bool GetEditorLine(int number, EditorLine& line) const = 0;

  // Where the settings are kept.
  virtual SettingsStore& Settings() const = 0;
};

}  // namespace kestrin
