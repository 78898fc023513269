// FAR 3's native plugin interface as the native module uses it: the records
// the host hands over or that the module fills, the signatures of the
// services it calls, and the values of their commands and flags.
//
// These declarations are our own. Texts are UTF-16 (char16_t, the width of
// the host's wchar_t on Windows); every record keeps the host's layout on
// both Windows builds: pointer-sized integers where the host has them, 8-byte
// flags aligned to 8 even on 32-bit. Every offset and size the module relies
// on is checked below for 32- and 64-bit builds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/FarAbi.h"  // KESTRIN_HOST_CALL, the host's calling convention

namespace kestrin::far3 {

using Char = char16_t;
using Handle = void*;

// Laid out as the Windows GUID, 4 + 2 + 2 + 8 = 16 bytes, aligned to 4 by Data1.
struct Guid {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

// Five 32-bit fields, 20 bytes with no padding; GlobalInfo carries two of them back to back.
struct VersionInfo {
  std::uint32_t Major;
  std::uint32_t Minor;
  std::uint32_t Revision;
  std::uint32_t Build;
  std::int32_t Stage;  // 0: release
};

// --- Entry point records -----------------------------------------------------

struct GlobalInfo {
  // Pointer-sized, so MinFarVersion starts at 4 on 32-bit builds and 8 on 64-bit. The two 20-byte
  // versions follow with no gap, since they hold only 4-byte fields.
  std::size_t StructSize;
  VersionInfo MinFarVersion;
  VersionInfo Version;
  // At 44 on 32-bit (4 + 20 + 20) and 48 on 64-bit (8 + 20 + 20). Guid needs only 4-byte
  // alignment, so no padding comes before it.
  Guid PluginGuid;
  // Right after the 16-byte Guid, at 60 or 64, both already pointer-aligned.
  const Char* Title;
  const Char* Description;
  const Char* Author;
  // The last field; the record ends at 76 bytes on 32-bit and 96 on 64-bit.
  void* Instance;
};

// Three pointer-sized fields: 12 bytes on 32-bit, 24 on 64-bit.
struct PluginMenuItem {
  const Guid* Guids;
  const Char* const* Strings;
  std::size_t Count;
};

struct PluginInfo {
  std::size_t StructSize;
  // alignas(8) keeps the 64-bit flags at offset 8 on 32-bit builds too, with 4 bytes of padding
  // after the 4-byte StructSize. The same alignment rounds the record up to a multiple of 8, so 60
  // bytes of fields become 64.
  alignas(8) std::uint64_t Flags;
  // The three menu records sit at 16, 28 and 40 on 32-bit (12 bytes each), and at 16, 40 and 64 on
  // 64-bit (24 each).
  PluginMenuItem DiskMenu;
  PluginMenuItem PluginMenu;
  PluginMenuItem PluginConfig;
  // At 52 on 32-bit and 88 on 64-bit, after the third menu record.
  const Char* CommandPrefix;
  void* Instance;
};

// Separate bits that combine with |: 2 | 4 = 6 keeps the module out of the panels' plugin menu and
// puts it in the editor's.
inline constexpr std::uint64_t kPfDisablePanels = 2;  // not in the panels' plugin menu
inline constexpr std::uint64_t kPfEditor = 4;         // in the editor's plugin menu

// On 64-bit, 4 bytes of padding follow the 32-bit OpenFrom, so ItemGuid sits at 16. On 32-bit
// every field is 4 bytes, 20 in all.
struct OpenInfo {
  std::size_t StructSize;
  std::int32_t OpenFrom;
  const Guid* ItemGuid;
  std::intptr_t Data;
  void* Instance;
};

inline constexpr std::int32_t kOpenFromEditor = 5;

// Two pointer-sized fields: 8 bytes on 32-bit, 16 on 64-bit.
struct ExitInfo {
  std::size_t StructSize;
  void* Instance;
};

// --- Dialogs -----------------------------------------------------------------

struct FarDialogItem {
  // The only 32-bit field here; on 64-bit, 4 bytes of padding follow it, so X1 sits at 8.
  std::int32_t Type;
  // Coordinates are pointer-sized, unlike the 32-bit ones of the 1.x FarDialogItem, so on 64-bit
  // X1 to Y2 sit at 8, 16, 24 and 32.
  std::intptr_t X1;
  std::intptr_t Y1;
  std::intptr_t X2;
  std::intptr_t Y2;
  // At 20 on 32-bit and 40 on 64-bit, read as a pointer-sized integer rather than a 32-bit one.
  std::intptr_t Selected;  // a check box's state; other items keep other things here
  const Char* const* History;
  const Char* Mask;
  // On 32-bit the fields before end at 32, already a multiple of 8, so alignas adds no padding
  // here. It still rounds the record up: 60 bytes of fields become 64.
  alignas(8) std::uint64_t Flags;
  // A pointer to the text, where the 1.x item holds the text inline in 512 bytes.
  const Char* Data;
  std::size_t MaxLength;  // 0: no limit
  std::intptr_t UserData;
  // Two slots that end the record at 64 bytes on 32-bit and 112 on 64-bit.
  std::intptr_t Reserved[2];
};

// For a 20-character limit, PtrLength is 20 and PtrData needs room for 21 Char, which is 42 bytes.
struct FarDialogItemData {
  std::size_t StructSize;
  std::size_t PtrLength;  // room for this many characters plus the terminator
  Char* PtrData;
};

// Bits 32 and 33, both above bit 31, so they fit only in the 64-bit Flags; the 1.x item keeps
// focus and the default button in fields of their own.
inline constexpr std::uint64_t kDifDefaultButton = 0x100000000ULL;
inline constexpr std::uint64_t kDifFocus = 0x200000000ULL;

// Typed std::intptr_t, like the msg parameter of SendDlgMessageFn.
inline constexpr std::intptr_t kDmGetText = 7;
inline constexpr std::intptr_t kDmGetCheck = 25;

// --- The editor --------------------------------------------------------------

struct Rect {
  // Four 32-bit edges, 16 bytes on both builds; EditorInfo ends with two of them.
  std::int32_t Left;
  std::int32_t Top;
  std::int32_t Right;
  std::int32_t Bottom;
};

// Every field up to CodePage is pointer-sized, so each one's offset is its index times 4 or 8.
// BlockType, at index 11, sits at 44 or 88, and CodePage, at index 18, at 72 or 144. The two Rects
// add 32 bytes, for 108 and 184 in all.
struct EditorInfo {
  std::size_t StructSize;
  std::intptr_t EditorID;
  std::intptr_t WindowSizeX;
  std::intptr_t WindowSizeY;
  std::intptr_t TotalLines;
  std::intptr_t CurLine;
  std::intptr_t CurPos;
  std::intptr_t CurTabPos;
  std::intptr_t TopScreenLine;
  std::intptr_t LeftPos;
  std::intptr_t Overtype;
  std::intptr_t BlockType;       // 0: no block; 1: stream; 2: column
  std::intptr_t BlockStartLine;  // from 0
  std::uintptr_t Options;
  std::intptr_t TabSize;
  std::size_t BookmarkCount;
  std::size_t SessionBookmarkCount;
  std::uintptr_t CurState;
  // The last pointer-sized field; the Rects follow at once, since they need only 4-byte alignment.
  std::uintptr_t CodePage;
  Rect WindowArea;
  Rect ClientArea;
};

// Unlike the 1.x EditorGetString, StringLength comes before StringText and every field is
// pointer-sized. Offsets are the index times 4 or 8, for 28 or 56 bytes in all.
struct EditorGetString {
  std::size_t StructSize;
  std::intptr_t StringNumber;  // from 0; -1: the cursor's line
  // Bytes are twice this: a 10-unit line spans 20 bytes of StringText.
  std::intptr_t StringLength;  // in UTF-16 units
  const Char* StringText;      // not terminated
  const Char* StringEOL;
  std::intptr_t SelStart;  // -1: the line holds no part of the block
  std::intptr_t SelEnd;    // exclusive; -1: to the line's end
};

// Typed std::intptr_t, like EditorControlFn's first parameter.
inline constexpr std::intptr_t kCurrentEditor = -1;
// The same numbers as the 1.x kEditorGetString and kEditorGetInfo, 0 and 6, typed 32-bit like
// EditorControlFn's command parameter.
inline constexpr std::int32_t kEctlGetString = 0;
inline constexpr std::int32_t kEctlGetInfo = 6;

// --- Settings ----------------------------------------------------------------

struct FarSettingsCreate {
  // PluginGuid follows at 4 or 8, and the handle after the 16-byte Guid at 20 or 24, giving 24 or
  // 32 bytes.
  std::size_t StructSize;
  Guid PluginGuid;
  Handle SettingsHandle;
};

struct FarSettingsData {
  // A size and a pointer: 8 bytes on 32-bit and 16 on 64-bit, the widest member of
  // FarSettingsItem's union on 64-bit.
  std::size_t Size;
  const void* Data;
};

struct FarSettingsItem {
  std::size_t StructSize;
  std::size_t Root;  // 0: the plugin's own key
  const Char* Name;
  // On 64-bit, 4 bytes of padding follow, so the union starts at 32.
  std::int32_t Type;
  // alignas(8) on Number aligns the union to 8. On 32-bit it starts at 16 and is 8 bytes wide
  // (Number and Data 8, String 4), 24 in all. On 64-bit, Data's 16 bytes set the width, 48 in all.
  union {
    alignas(8) std::uint64_t Number;
    const Char* String;
    FarSettingsData Data;
  };
};

// Typed std::int32_t, like SettingsControlFn's command parameter; kPslRoaming is std::intptr_t,
// like its param1.
inline constexpr std::int32_t kSctlCreate = 0;
inline constexpr std::int32_t kSctlFree = 1;
inline constexpr std::int32_t kSctlSet = 2;
inline constexpr std::int32_t kSctlGet = 3;
inline constexpr std::intptr_t kPslRoaming = 0;
// The same type, std::int32_t, as FarSettingsItem::Type.
inline constexpr std::int32_t kFstQword = 2;
inline constexpr std::int32_t kFstString = 3;

// --- Boxes and the viewer ----------------------------------------------------

inline constexpr std::uint64_t kFmsgWarning = 0x1;
// 64-bit values that differ from the 1.x ones: left alignment is 0x8 here against
// kMessageLeftAlign's 0x10, while warning is 0x1 in both.
inline constexpr std::uint64_t kFmsgLeftAlign = 0x8;

// The same values as the 1.x kViewerNonModal and kViewerDeleteOnClose, widened to 64 bits like
// ViewerFn's flags parameter.
inline constexpr std::uint64_t kVfNonModal = 0x1;
inline constexpr std::uint64_t kVfDeleteOnClose = 0x2;
// Typed std::uintptr_t, like ViewerFn's last parameter, codePage.
inline constexpr std::uintptr_t kCodePageUtf8 = 65001;

// --- Services ----------------------------------------------------------------

extern "C" {
using GetMsgFn = const Char*(KESTRIN_HOST_CALL*)(const Guid* plugin, std::intptr_t msg);
using MessageFn = std::intptr_t(KESTRIN_HOST_CALL*)(const Guid* plugin, const Guid* id,
                                                    std::uint64_t flags, const Char* help,
                                                    const Char* const* items, std::size_t count,
                                                    std::intptr_t buttons);
using SaveScreenFn = Handle(KESTRIN_HOST_CALL*)(std::intptr_t x1, std::intptr_t y1,
                                                std::intptr_t x2, std::intptr_t y2);
using RestoreScreenFn = void(KESTRIN_HOST_CALL*)(Handle screen);
using ViewerFn = std::intptr_t(KESTRIN_HOST_CALL*)(const Char* file, const Char* title,
                                                   std::intptr_t x1, std::intptr_t y1,
                                                   std::intptr_t x2, std::intptr_t y2,
                                                   std::uint64_t flags, std::uintptr_t codePage);
using EditorControlFn = std::intptr_t(KESTRIN_HOST_CALL*)(std::intptr_t editor,
                                                          std::int32_t command,
                                                          std::intptr_t param1, void* param2);
using DialogProcFn = std::intptr_t(KESTRIN_HOST_CALL*)(Handle dialog, std::intptr_t msg,
                                                       std::intptr_t param1, void* param2);
using DialogInitFn = Handle(KESTRIN_HOST_CALL*)(
    const Guid* plugin, const Guid* id, std::intptr_t x1, std::intptr_t y1, std::intptr_t x2,
    std::intptr_t y2, const Char* help, const FarDialogItem* items, std::size_t count,
    std::intptr_t reserved, std::uint64_t flags, DialogProcFn proc, void* param);
using DialogRunFn = std::intptr_t(KESTRIN_HOST_CALL*)(Handle dialog);
using DialogFreeFn = void(KESTRIN_HOST_CALL*)(Handle dialog);
using SendDlgMessageFn = std::intptr_t(KESTRIN_HOST_CALL*)(Handle dialog, std::intptr_t msg,
                                                           std::intptr_t param1, void* param2);
using SettingsControlFn = std::intptr_t(KESTRIN_HOST_CALL*)(Handle settings, std::int32_t command,
                                                            std::intptr_t param1, void* param2);
}

// The services record handed to SetStartupInfoW: a size, the module's file
// name, then one pointer-sized slot per service. The slots the module does not
// call are kept unnamed.
struct PluginStartupInfo {
  // Every slot after this one is pointer-sized, so a slot's offset is its index times 4 or 8, and
  // each Unused name carries the index of its first slot. Unused8 covers slots 8 to 11, so Viewer
  // is slot 12, at 48 or 96.
  std::size_t StructSize;
  const Char* ModuleName;
  void* Unused2;
  MessageFn Message;
  GetMsgFn GetMsg;
  void* Unused5;
  SaveScreenFn SaveScreen;
  RestoreScreenFn RestoreScreen;
  void* Unused8[4];
  ViewerFn Viewer;
  void* Unused13[2];
  EditorControlFn EditorControl;
  // Slot 16, at 64 or 128; typed void*, with no signature declared for it here.
  void* FSF;
  void* Unused17;
  // Slot 18, at 72 or 144, also a bare void*.
  void* AdvControl;
  void* Unused19[2];
  // DialogInit to SendDlgMessage fill slots 21 to 24, at 84 to 96 on 32-bit and 168 to 192 on
  // 64-bit.
  DialogInitFn DialogInit;
  DialogRunFn DialogRun;
  DialogFreeFn DialogFree;
  SendDlgMessageFn SendDlgMessage;
  void* Unused25[6];
  // Slot 31, at 124 or 248, so kStartupInfoNeeded comes to 128 bytes on 32-bit and 256 on 64-bit.
  SettingsControlFn SettingsControl;
  void* Unused32[2];
  // Slot 34, at 136 or 272; the record ends after it at 140 or 280 bytes. Slots 32 to 34 lie past
  // kStartupInfoNeeded.
  void* FreeScreen;
};

// The part of the record the module calls into: a host whose record is
// shorter is not used.
inline constexpr std::size_t kStartupInfoNeeded =
    offsetof(PluginStartupInfo, SettingsControl) + sizeof(SettingsControlFn);

// The module's entry points, as the host calls them.
extern "C" {
using GetGlobalInfoFn = void(KESTRIN_HOST_CALL*)(GlobalInfo* info);
using SetStartupInfoFn = void(KESTRIN_HOST_CALL*)(const PluginStartupInfo* info);
using GetPluginInfoFn = void(KESTRIN_HOST_CALL*)(PluginInfo* info);
using OpenFn = Handle(KESTRIN_HOST_CALL*)(const OpenInfo* info);
using ExitFarFn = void(KESTRIN_HOST_CALL*)(const ExitInfo* info);
}

// Checks shared by both builds: Char is two bytes, as UTF-16 units are, and a Guid never brings
// padding before it where fields are 4-byte aligned.
static_assert(sizeof(Char) == 2);
static_assert(sizeof(Guid) == 16 && alignof(Guid) == 4);
// Five 4-byte fields: 20.
static_assert(sizeof(VersionInfo) == 20);
static_assert(sizeof(Rect) == 16);

// The layouts, field by field, as the host lays them out.
#if INTPTR_MAX == INT32_MAX
static_assert(offsetof(GlobalInfo, MinFarVersion) == 4);
// 32-bit GlobalInfo: 4 + 20 = 24, 24 + 20 = 44, 44 + 16 = 60, then 4-byte pointers up to Instance
// at 72, 76 in all.
static_assert(offsetof(GlobalInfo, Version) == 24);
static_assert(offsetof(GlobalInfo, PluginGuid) == 44);
static_assert(offsetof(GlobalInfo, Title) == 60);
static_assert(offsetof(GlobalInfo, Description) == 64);
static_assert(offsetof(GlobalInfo, Author) == 68);
static_assert(offsetof(GlobalInfo, Instance) == 72);
static_assert(sizeof(GlobalInfo) == 76);
static_assert(offsetof(PluginMenuItem, Strings) == 4);
static_assert(offsetof(PluginMenuItem, Count) == 8);
static_assert(sizeof(PluginMenuItem) == 12);
// Offset 8 is the padding that alignas(8) puts after the 4-byte StructSize; size 64 is the
// rounding after Instance ends at 60.
static_assert(offsetof(PluginInfo, Flags) == 8);
static_assert(offsetof(PluginInfo, DiskMenu) == 16);
static_assert(offsetof(PluginInfo, PluginMenu) == 28);
static_assert(offsetof(PluginInfo, PluginConfig) == 40);
static_assert(offsetof(PluginInfo, CommandPrefix) == 52);
static_assert(offsetof(PluginInfo, Instance) == 56);
static_assert(sizeof(PluginInfo) == 64);
// On 32-bit every OpenInfo field is 4 bytes, with no padding.
static_assert(offsetof(OpenInfo, OpenFrom) == 4);
static_assert(offsetof(OpenInfo, ItemGuid) == 8);
static_assert(offsetof(OpenInfo, Data) == 12);
static_assert(offsetof(OpenInfo, Instance) == 16);
static_assert(sizeof(OpenInfo) == 20);
static_assert(offsetof(ExitInfo, Instance) == 4);
static_assert(sizeof(ExitInfo) == 8);
// On 32-bit the coordinates and Selected are 4 bytes each, following Type with no gap.
static_assert(offsetof(FarDialogItem, X1) == 4);
static_assert(offsetof(FarDialogItem, Y1) == 8);
static_assert(offsetof(FarDialogItem, X2) == 12);
static_assert(offsetof(FarDialogItem, Y2) == 16);
static_assert(offsetof(FarDialogItem, Selected) == 20);
static_assert(offsetof(FarDialogItem, History) == 24);
static_assert(offsetof(FarDialogItem, Mask) == 28);
// Flags lands on 32 with no padding, since Mask ends there.
static_assert(offsetof(FarDialogItem, Flags) == 32);
static_assert(offsetof(FarDialogItem, Data) == 40);
static_assert(offsetof(FarDialogItem, MaxLength) == 44);
static_assert(offsetof(FarDialogItem, UserData) == 48);
static_assert(offsetof(FarDialogItem, Reserved) == 52);
// 60 bytes of fields rounded up to 64 by Flags' 8-byte alignment.
static_assert(sizeof(FarDialogItem) == 64);
static_assert(offsetof(FarDialogItemData, PtrLength) == 4);
static_assert(offsetof(FarDialogItemData, PtrData) == 8);
static_assert(sizeof(FarDialogItemData) == 12);
// 32-bit EditorInfo: index times 4 through CodePage, then 16-byte Rects at 76 and 92.
static_assert(offsetof(EditorInfo, EditorID) == 4);
static_assert(offsetof(EditorInfo, BlockType) == 44);
static_assert(offsetof(EditorInfo, BlockStartLine) == 48);
static_assert(offsetof(EditorInfo, CodePage) == 72);
static_assert(offsetof(EditorInfo, WindowArea) == 76);
static_assert(offsetof(EditorInfo, ClientArea) == 92);
static_assert(sizeof(EditorInfo) == 108);
// 32-bit EditorGetString: seven 4-byte fields at index times 4.
static_assert(offsetof(EditorGetString, StringNumber) == 4);
static_assert(offsetof(EditorGetString, StringLength) == 8);
static_assert(offsetof(EditorGetString, StringText) == 12);
static_assert(offsetof(EditorGetString, StringEOL) == 16);
static_assert(offsetof(EditorGetString, SelStart) == 20);
static_assert(offsetof(EditorGetString, SelEnd) == 24);
static_assert(sizeof(EditorGetString) == 28);
// 4 + 16 = 20 for the handle, 24 in all.
static_assert(offsetof(FarSettingsCreate, PluginGuid) == 4);
static_assert(offsetof(FarSettingsCreate, SettingsHandle) == 20);
static_assert(sizeof(FarSettingsCreate) == 24);
static_assert(offsetof(FarSettingsItem, Root) == 4);
static_assert(offsetof(FarSettingsItem, Name) == 8);
static_assert(offsetof(FarSettingsItem, Type) == 12);
// All three union members share offset 16, the start of the 8-aligned union.
static_assert(offsetof(FarSettingsItem, Number) == 16);
static_assert(offsetof(FarSettingsItem, String) == 16);
static_assert(offsetof(FarSettingsItem, Data) == 16);
static_assert(sizeof(FarSettingsItem) == 24);
// 32-bit PluginStartupInfo: each offset divided by 4 gives the slot's index, e.g. SettingsControl
// at 124 is slot 31.
static_assert(offsetof(PluginStartupInfo, ModuleName) == 4);
static_assert(offsetof(PluginStartupInfo, Message) == 12);
static_assert(offsetof(PluginStartupInfo, GetMsg) == 16);
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 24);
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 28);
static_assert(offsetof(PluginStartupInfo, Viewer) == 48);
static_assert(offsetof(PluginStartupInfo, EditorControl) == 60);
static_assert(offsetof(PluginStartupInfo, FSF) == 64);
static_assert(offsetof(PluginStartupInfo, AdvControl) == 72);
static_assert(offsetof(PluginStartupInfo, DialogInit) == 84);
static_assert(offsetof(PluginStartupInfo, DialogRun) == 88);
static_assert(offsetof(PluginStartupInfo, DialogFree) == 92);
static_assert(offsetof(PluginStartupInfo, SendDlgMessage) == 96);
static_assert(offsetof(PluginStartupInfo, SettingsControl) == 124);
static_assert(offsetof(PluginStartupInfo, FreeScreen) == 136);
// 35 slots of 4 bytes.
static_assert(sizeof(PluginStartupInfo) == 140);
#elif INTPTR_MAX == INT64_MAX
// 64-bit GlobalInfo: 8 + 20 = 28, 28 + 20 = 48, 48 + 16 = 64, then four 8-byte pointers, 96 in
// all.
static_assert(offsetof(GlobalInfo, MinFarVersion) == 8);
static_assert(offsetof(GlobalInfo, Version) == 28);
static_assert(offsetof(GlobalInfo, PluginGuid) == 48);
static_assert(offsetof(GlobalInfo, Title) == 64);
static_assert(offsetof(GlobalInfo, Description) == 72);
static_assert(offsetof(GlobalInfo, Author) == 80);
static_assert(offsetof(GlobalInfo, Instance) == 88);
static_assert(sizeof(GlobalInfo) == 96);
static_assert(offsetof(PluginMenuItem, Strings) == 8);
static_assert(offsetof(PluginMenuItem, Count) == 16);
static_assert(sizeof(PluginMenuItem) == 24);
// On 64-bit, Flags needs no padding after the 8-byte StructSize, and each menu record takes 24
// bytes.
static_assert(offsetof(PluginInfo, Flags) == 8);
static_assert(offsetof(PluginInfo, DiskMenu) == 16);
static_assert(offsetof(PluginInfo, PluginMenu) == 40);
static_assert(offsetof(PluginInfo, PluginConfig) == 64);
static_assert(offsetof(PluginInfo, CommandPrefix) == 88);
static_assert(offsetof(PluginInfo, Instance) == 96);
static_assert(sizeof(PluginInfo) == 104);
// OpenFrom ends at 12, so ItemGuid is padded to 16.
static_assert(offsetof(OpenInfo, OpenFrom) == 8);
static_assert(offsetof(OpenInfo, ItemGuid) == 16);
static_assert(offsetof(OpenInfo, Data) == 24);
static_assert(offsetof(OpenInfo, Instance) == 32);
static_assert(sizeof(OpenInfo) == 40);
static_assert(offsetof(ExitInfo, Instance) == 8);
static_assert(sizeof(ExitInfo) == 16);
// 4 bytes of padding after the 32-bit Type put X1 at 8.
static_assert(offsetof(FarDialogItem, X1) == 8);
static_assert(offsetof(FarDialogItem, Y1) == 16);
static_assert(offsetof(FarDialogItem, X2) == 24);
static_assert(offsetof(FarDialogItem, Y2) == 32);
static_assert(offsetof(FarDialogItem, Selected) == 40);
static_assert(offsetof(FarDialogItem, History) == 48);
static_assert(offsetof(FarDialogItem, Mask) == 56);
static_assert(offsetof(FarDialogItem, Flags) == 64);
static_assert(offsetof(FarDialogItem, Data) == 72);
static_assert(offsetof(FarDialogItem, MaxLength) == 80);
static_assert(offsetof(FarDialogItem, UserData) == 88);
static_assert(offsetof(FarDialogItem, Reserved) == 96);
// Reserved ends at 96 + 16 = 112, already a multiple of 8.
static_assert(sizeof(FarDialogItem) == 112);
static_assert(offsetof(FarDialogItemData, PtrLength) == 8);
static_assert(offsetof(FarDialogItemData, PtrData) == 16);
static_assert(sizeof(FarDialogItemData) == 24);
// 64-bit EditorInfo: index times 8 through CodePage at 144, then the Rects at 152 and 168.
static_assert(offsetof(EditorInfo, EditorID) == 8);
static_assert(offsetof(EditorInfo, BlockType) == 88);
static_assert(offsetof(EditorInfo, BlockStartLine) == 96);
static_assert(offsetof(EditorInfo, CodePage) == 144);
static_assert(offsetof(EditorInfo, WindowArea) == 152);
static_assert(offsetof(EditorInfo, ClientArea) == 168);
static_assert(sizeof(EditorInfo) == 184);
// 64-bit EditorGetString: seven 8-byte fields at index times 8.
static_assert(offsetof(EditorGetString, StringNumber) == 8);
static_assert(offsetof(EditorGetString, StringLength) == 16);
static_assert(offsetof(EditorGetString, StringText) == 24);
static_assert(offsetof(EditorGetString, StringEOL) == 32);
static_assert(offsetof(EditorGetString, SelStart) == 40);
static_assert(offsetof(EditorGetString, SelEnd) == 48);
static_assert(sizeof(EditorGetString) == 56);
static_assert(offsetof(FarSettingsCreate, PluginGuid) == 8);
static_assert(offsetof(FarSettingsCreate, SettingsHandle) == 24);
static_assert(sizeof(FarSettingsCreate) == 32);
// Type ends at 28, so the 8-aligned union is padded to 32.
static_assert(offsetof(FarSettingsItem, Root) == 8);
static_assert(offsetof(FarSettingsItem, Name) == 16);
static_assert(offsetof(FarSettingsItem, Type) == 24);
static_assert(offsetof(FarSettingsItem, Number) == 32);
static_assert(offsetof(FarSettingsItem, String) == 32);
static_assert(offsetof(FarSettingsItem, Data) == 32);
// 32 + 16 for Data, the widest union member.
static_assert(sizeof(FarSettingsItem) == 48);
// 64-bit PluginStartupInfo: each offset divided by 8 gives the slot's index.
static_assert(offsetof(PluginStartupInfo, ModuleName) == 8);
static_assert(offsetof(PluginStartupInfo, Message) == 24);
static_assert(offsetof(PluginStartupInfo, GetMsg) == 32);
static_assert(offsetof(PluginStartupInfo, SaveScreen) == 48);
static_assert(offsetof(PluginStartupInfo, RestoreScreen) == 56);
static_assert(offsetof(PluginStartupInfo, Viewer) == 96);
static_assert(offsetof(PluginStartupInfo, EditorControl) == 120);
static_assert(offsetof(PluginStartupInfo, FSF) == 128);
static_assert(offsetof(PluginStartupInfo, AdvControl) == 144);
static_assert(offsetof(PluginStartupInfo, DialogInit) == 168);
static_assert(offsetof(PluginStartupInfo, DialogRun) == 176);
static_assert(offsetof(PluginStartupInfo, DialogFree) == 184);
static_assert(offsetof(PluginStartupInfo, SendDlgMessage) == 192);
static_assert(offsetof(PluginStartupInfo, SettingsControl) == 248);
static_assert(offsetof(PluginStartupInfo, FreeScreen) == 272);
// 35 slots of 8 bytes.
static_assert(sizeof(PluginStartupInfo) == 280);
#else
#error "FAR 3's records are laid out for 32-bit and 64-bit builds only"
#endif

}  // namespace kestrin::far3
