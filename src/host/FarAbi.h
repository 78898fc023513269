// The host's plugin interface as the module sees it: the records the file
// manager hands over or fills in, the signatures of its services and of the
// module's four entry points.
//
// These declarations are our own, written from what the host passes and what
// the module relies on. Two layouts exist: the 32-bit one (FAR 1.7x and 32-bit
// FAR 3), and the 64-bit one of 64-bit FAR 3, which keeps the same fields in
// the same order with pointers and the module number widened to 64 bits and
// natural alignment. Native builds on 64-bit systems (the console host, the
// tests) follow the 64-bit layout. Every offset and size the module relies
// on is checked below for both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/DialogItem.h"
#include "host/HostHandle.h"

// The host's calling convention for its services and the module's entry points.
#if defined(_WIN32) && !defined(_WIN64)
#define KESTRIN_HOST_CALL __stdcall
#else
#define KESTRIN_HOST_CALL
#endif

namespace kestrin {

// The host's invalid handle: all bits set. OpenPlugin always returns it.
inline HostHandle InvalidHostHandle() {
  return reinterpret_cast<HostHandle>(~std::uintptr_t{0});
}

// The host's module number: what it handed over in the services record, to
// be passed back whole in GetMsg, Message and Dialog. The 64-bit host puts the
// address of its own object there.
using HostModuleNumber = std::intptr_t;

// One dialog item: six 32-bit fields, the check-box state in a pointer-sized
// slot (the host keeps pointers there for other item types), the flags, the
// default-button mark, then the text. The host hands the text back filling
// all 512 bytes, without a terminator, when it is that long.
struct FarDialogItem {
  std::int32_t Type;
  std::int32_t X1;
  std::int32_t Y1;
  std::int32_t X2;
  std::int32_t Y2;
  std::int32_t Focus;
  union {
    std::int32_t Selected;
    const void* Pointer;  // never used by the module
  };
  std::uint32_t Flags;
  std::int32_t DefaultButton;
  char Data[kDialogItemTextSize];
};

// The editor's information record (EditorControl command 6): the editor's
// number, its file name, then 23 32-bit fields.
struct EditorInfo {
  std::int32_t EditorID;
  const char* FileName;
  std::int32_t Fields[9];       // window size, lines, cursor, scrolling, overtype
  std::int32_t BlockType;       // 0: no block selected
  std::int32_t BlockStartLine;  // first line of the block, from 0
  std::int32_t MoreFields[12];  // code page, options, tab size, bookmarks, state
};

// The editor's line record (EditorControl command 0).
struct EditorGetString {
  std::int32_t StringNumber;  // the line asked for
  const char* StringText;     // the line's text, not terminated
  const char* StringEOL;      // not read by the module
  std::int32_t StringLength;
  std::int32_t SelStart;  // -1: the line holds no part of the block
  std::int32_t SelEnd;    // exclusive; -1: to the end of the line
};

inline constexpr int kEditorGetString = 0;
inline constexpr int kEditorGetInfo = 6;

extern "C" {
using FarGetMsgFn = const char*(KESTRIN_HOST_CALL*)(HostModuleNumber module, int msg);
using FarMessageFn = int(KESTRIN_HOST_CALL*)(HostModuleNumber module, unsigned flags,
                                             const char* help, const char* const* items, int count,
                                             int buttons);
using FarDialogFn = int(KESTRIN_HOST_CALL*)(HostModuleNumber module, int x1, int y1, int x2, int y2,
                                            const char* help, FarDialogItem* items, int count);
using FarSaveScreenFn = HostHandle(KESTRIN_HOST_CALL*)(int x1, int y1, int x2, int y2);
using FarRestoreScreenFn = void(KESTRIN_HOST_CALL*)(HostHandle screen);
using FarViewerFn = int(KESTRIN_HOST_CALL*)(const char* file, const char* title, int x1, int y1,
                                            int x2, int y2, unsigned flags);
using FarEditorControlFn = int(KESTRIN_HOST_CALL*)(int command, void* param);
using FarUnusedFn = void*;
}

// The services record the host hands to SetStartupInfo, up to the last
// service the module uses (the host's own record goes on with more). Only the
// fields named here are used; the unnamed entries are host services the
// module never calls.
struct PluginStartupInfo {
  std::int32_t StructSize;
  char ModuleName[260];
  HostModuleNumber ModuleNumber;
  const char* RootKey;  // the host's registry root key text for plugins
  FarUnusedFn Menu;
  FarDialogFn Dialog;
  FarMessageFn Message;
  FarGetMsgFn GetMsg;
  FarUnusedFn Control;
  FarSaveScreenFn SaveScreen;
  FarRestoreScreenFn RestoreScreen;
  FarUnusedFn GetDirList;
  FarUnusedFn GetPluginDirList;
  FarUnusedFn FreeDirList;
  FarViewerFn Viewer;
  FarUnusedFn Editor;
  FarUnusedFn CmpName;
  FarUnusedFn CharTable;
  FarUnusedFn Text;
  FarEditorControlFn EditorControl;
};

// The record the module fills for the host's menus. The 64-bit host's record
// ends in a 32-bit Reserved field that the 32-bit record of FAR 1.7x has not;
// the module never writes it.
struct PluginInfo {
  std::int32_t StructSize;
  std::uint32_t Flags;
  const char* const* DiskMenuStrings;
  const int* DiskMenuNumbers;
  std::int32_t DiskMenuStringsNumber;
  const char* const* PluginMenuStrings;
  std::int32_t PluginMenuStringsNumber;
  const char* const* PluginConfigStrings;
  std::int32_t PluginConfigStringsNumber;
  const char* CommandPrefix;
#if INTPTR_MAX == INT64_MAX
  std::int32_t Reserved;
#endif
};

inline constexpr std::uint32_t kPluginFlagEditor = 4;    // offered in the editor's plugin menu
inline constexpr std::uint32_t kPluginFlagDisabled = 2;  // kept out of the panels' plugin menu

// Message box flags.
inline constexpr unsigned kMessageWarning = 0x1;
inline constexpr unsigned kMessageLeftAlign = 0x10;

// Viewer flags: non-modal, and delete the file when the viewer closes.
inline constexpr unsigned kViewerNonModal = 0x1;
inline constexpr unsigned kViewerDeleteOnClose = 0x2;

// The layouts, field by field, as the host lays them out.
#if INTPTR_MAX == INT32_MAX
static_assert(sizeof(PluginStartupInfo) == 336);
static_assert(offsetof(PluginStartupInfo, ModuleNumber) == 264);
static_assert(sizeof(PluginStartupInfo::ModuleNumber) == 4);
static_assert(offsetof(PluginStartupInfo, RootKey) == 268);
static_assert(offsetof(PluginStartupInfo, Dialog) == 276);
static_assert(offsetof(PluginStartupInfo, Message) == 280);
static_assert(offsetof(PluginStartupInfo, GetMsg) == 284);
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 292);
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 296);
static_assert(offsetof(PluginStartupInfo, Viewer) == 312);
static_assert(offsetof(PluginStartupInfo, EditorControl) == 332);
static_assert(sizeof(FarDialogItem) == 548);
static_assert(offsetof(FarDialogItem, Focus) == 20);
static_assert(offsetof(FarDialogItem, Selected) == 24);
static_assert(offsetof(FarDialogItem, Flags) == 28);
static_assert(offsetof(FarDialogItem, DefaultButton) == 32);
static_assert(offsetof(FarDialogItem, Data) == 36);
static_assert(sizeof(EditorInfo) == 100);
static_assert(offsetof(EditorInfo, FileName) == 4);
static_assert(offsetof(EditorInfo, BlockType) == 44);
static_assert(offsetof(EditorInfo, BlockStartLine) == 48);
static_assert(sizeof(EditorGetString) == 24);
static_assert(offsetof(EditorGetString, StringText) == 4);
static_assert(offsetof(EditorGetString, StringLength) == 12);
static_assert(offsetof(EditorGetString, SelStart) == 16);
static_assert(offsetof(EditorGetString, SelEnd) == 20);
static_assert(sizeof(PluginInfo) == 40);
static_assert(offsetof(PluginInfo, Flags) == 4);
static_assert(offsetof(PluginInfo, DiskMenuStringsNumber) == 16);
static_assert(offsetof(PluginInfo, PluginMenuStrings) == 20);
static_assert(offsetof(PluginInfo, PluginMenuStringsNumber) == 24);
static_assert(offsetof(PluginInfo, PluginConfigStringsNumber) == 32);
static_assert(offsetof(PluginInfo, CommandPrefix) == 36);
#elif INTPTR_MAX == INT64_MAX
static_assert(sizeof(PluginStartupInfo) == 408);
static_assert(offsetof(PluginStartupInfo, ModuleNumber) == 264);
static_assert(sizeof(PluginStartupInfo::ModuleNumber) == 8);
static_assert(offsetof(PluginStartupInfo, RootKey) == 272);
static_assert(offsetof(PluginStartupInfo, Dialog) == 288);
static_assert(offsetof(PluginStartupInfo, Message) == 296);
static_assert(offsetof(PluginStartupInfo, GetMsg) == 304);
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 320);
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 328);
static_assert(offsetof(PluginStartupInfo, Viewer) == 360);
static_assert(offsetof(PluginStartupInfo, EditorControl) == 400);
static_assert(sizeof(FarDialogItem) == 552);
static_assert(offsetof(FarDialogItem, Focus) == 20);
static_assert(offsetof(FarDialogItem, Selected) == 24);
static_assert(offsetof(FarDialogItem, Flags) == 32);
static_assert(offsetof(FarDialogItem, DefaultButton) == 36);
static_assert(offsetof(FarDialogItem, Data) == 40);
static_assert(sizeof(EditorInfo) == 112);
static_assert(offsetof(EditorInfo, FileName) == 8);
static_assert(offsetof(EditorInfo, BlockType) == 52);
static_assert(offsetof(EditorInfo, BlockStartLine) == 56);
static_assert(sizeof(EditorGetString) == 40);
static_assert(offsetof(EditorGetString, StringText) == 8);
static_assert(offsetof(EditorGetString, StringLength) == 24);
static_assert(offsetof(EditorGetString, SelStart) == 28);
static_assert(offsetof(EditorGetString, SelEnd) == 32);
static_assert(sizeof(PluginInfo) == 80);
static_assert(offsetof(PluginInfo, Flags) == 4);
static_assert(offsetof(PluginInfo, DiskMenuStringsNumber) == 24);
static_assert(offsetof(PluginInfo, PluginMenuStrings) == 32);
static_assert(offsetof(PluginInfo, PluginMenuStringsNumber) == 40);
static_assert(offsetof(PluginInfo, PluginConfigStringsNumber) == 56);
static_assert(offsetof(PluginInfo, CommandPrefix) == 64);
static_assert(offsetof(PluginInfo, Reserved) == 72);
#else
#error "the host's records are laid out for 32-bit and 64-bit builds only"
#endif

// The module's entry points, as the host calls them.
extern "C" {
using SetStartupInfoFn = void(KESTRIN_HOST_CALL*)(const PluginStartupInfo* info);
using GetPluginInfoFn = void(KESTRIN_HOST_CALL*)(PluginInfo* info);
using OpenPluginFn = HostHandle(KESTRIN_HOST_CALL*)(int openFrom, std::intptr_t item);
using ExitFarFn = void(KESTRIN_HOST_CALL*)();
}

}  // namespace kestrin
