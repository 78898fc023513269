// A Windows host for the native module's end-to-end tests under Wine: FAR 3
// as it hosts a native (Unicode) plugin, on the architecture it is built for.
// It declares FAR 3's records and services itself, as FAR 3 lays them out
// there (never from the module's declarations, so that a wrong layout in the
// module shows), and behaves as FAR 3 does where a plugin can go wrong:
//   - the DLL is taken only if it exports GetGlobalInfoW and SetStartupInfoW,
//     and only if its GlobalInfo is whole (size, title, description, author,
//     a GUID) and asks for no newer FAR than the host's build;
//   - the services record is a local of the host's size, scribbled over once
//     SetStartupInfoW returns;
//   - the dialog copies its items and writes nothing back: texts and check
//     states are had through SendDlgMessage until DialogFree, 0 after it;
//   - a box of fewer than two items is refused (-1), and so is a box with the
//     "all items in one string" flag; a message number past the language file
//     fails the test (FAR offers to quit there);
//   - settings live in the host's store, per handle, committed when the
//     handle is freed;
//   - the non-modal viewer returns when it is closed, and delete-on-close
//     takes the file and its emptied folder;
//   - the language file is read from the DLL's folder, as FAR 3 reads it.
//
// The scenarios are those of the 1.x host, played in two rounds, one with
// each call set of the client library (OCIW32.dll's version-7 calls, then
// oci.dll's current calls), plus: a column block past the lines' ends, the
// import of the 1.x module's settings from the registry, and the module
// loaded by a host of the oldest build it claims (and refused by one a build
// older). All scenarios run in one process, since starting Wine is slow. The
// host prints one line per check and a closing "N passed, M failed"; its
// exit code is 0 only when every check passed.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostChecks.h"
#include "HostFiles.h"
#include "HostNumbers.h"
#include "SimServerQueries.h"

namespace {

using namespace kestrin::wine;

// --- FAR 3's records, as it lays them out -------------------------------------
//
// Natural alignment on both architectures; 8-byte flags are 8-aligned on
// 32-bit too. Every offset the host relies on is checked below.

struct Uuid {
  // Four fields in 16 bytes with no padding (4 + 2 + 2 + 8), so the record's bytes are exactly the
  // GUID's bytes, and the memcmp in operator== compares nothing but those.
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

// Byte-wise equality. It is correct only because Uuid has no padding. It matches a call's GUID
// against the plugin's, and it compares against a value-initialised Uuid when GlobalInfo and the
// menu item are checked.
bool operator==(const Uuid& a, const Uuid& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Five 4-byte fields, 20 bytes in all. That is why Version lies 20 bytes after MinFarVersion in
// GlobalInformation: 8 to 28 on 64-bit, 4 to 24 on 32-bit.
struct FarVersion {
  DWORD Major;
  DWORD Minor;
  DWORD Revision;
  DWORD Build;
  // Stage is carried along, but Older and VersionText never look at it.
  int Stage;
};

// The host sets StructSize to its build's size and zeroes the record before GetGlobalInfoW.
// LoadModule requires Title, Description and Author to be non-empty and Guid to be non-zero.
// Instance is the field an older build lacks, so OlderBuild takes its offset as that build's size.
struct GlobalInformation {
  std::size_t StructSize;
  FarVersion MinFarVersion;
  FarVersion Version;
  Uuid Guid;
  const wchar_t* Title;
  const wchar_t* Description;
  const wchar_t* Author;
  void* Instance;
};

// Parallel arrays of Count entries: Strings[i] is the text of the menu item whose GUID is
// Guids[i]. MenuScenario reads only entry 0 of PluginMenu, and only when Count is 1.
struct MenuItems {
  const Uuid* Guids;
  const wchar_t* const* Strings;
  std::size_t Count;
};

// Flags is 8 bytes and 8-aligned on both architectures. On 32-bit, four bytes of padding therefore
// follow StructSize, and Flags sits at 8 there too.
struct PluginInformation {
  std::size_t StructSize;
  unsigned long long Flags;
  MenuItems DiskMenu;
  MenuItems PluginMenu;
  MenuItems PluginConfig;
  const wchar_t* CommandPrefix;
  void* Instance;
};

// RunCommand fills OpenFrom with the editor-menu code and Guid with the menu item's GUID that
// MenuScenario took. Data stays 0.
struct OpenInformation {
  std::size_t StructSize;
  int OpenFrom;
  const Uuid* Guid;
  INT_PTR Data;
  void* Instance;
};

// Only StructSize is set, to the build's size; Instance stays zero.
struct ExitInformation {
  std::size_t StructSize;
  void* Instance;
};

// The plugin's item array. HostDialogInit reads only Type, Selected, Flags, Data and MaxLength.
// The coordinates, History, Mask, UserData and Reserved are ignored, and nothing is ever written
// back into the array.
struct DialogItemRecord {
  int Type;
  INT_PTR X1, Y1, X2, Y2;
  INT_PTR Selected;
  const wchar_t* History;
  const wchar_t* Mask;
  unsigned long long Flags;
  const wchar_t* Data;
  std::size_t MaxLength;
  INT_PTR UserData;
  INT_PTR Reserved[2];
};

// The record for DM_GETTEXT. PtrLength is the room in characters, not counting the terminator that
// HostSendDlgMessage adds after the copied text. With PtrData null, only the text's length is
// returned.
struct DialogItemData {
  std::size_t StructSize;
  std::size_t PtrLength;
  wchar_t* PtrData;
};

// Filled by ECTL_GETINFO. WindowArea and ClientArea are the two fields an older build lacks, so
// that build's size is WindowArea's offset: 152 bytes on 64-bit, 76 on 32-bit.
struct EditorInformation {
  std::size_t StructSize;
  INT_PTR EditorID;
  INT_PTR WindowSizeX, WindowSizeY;
  INT_PTR TotalLines, CurLine, CurPos, CurTabPos, TopScreenLine, LeftPos, Overtype;
  INT_PTR BlockType, BlockStartLine;
  UINT_PTR Options;
  INT_PTR TabSize;
  std::size_t BookmarkCount, SessionBookmarkCount;
  UINT_PTR CurState;
  UINT_PTR CodePage;
  RECT WindowArea;
  RECT ClientArea;
};

// The plugin sets StructSize and StringNumber, where -1 asks for the current line. ECTL_GETSTRING
// writes the text pointer, length, line end and selection bounds into the same record.
struct EditorString {
  std::size_t StructSize;
  INT_PTR StringNumber;
  INT_PTR StringLength;
  const wchar_t* StringText;
  const wchar_t* StringEOL;
  INT_PTR SelStart;
  INT_PTR SelEnd;
};

// SCTL_CREATE reads Guid and writes the new handle into Handle. On 32-bit the 16-byte GUID after
// the 4-byte size puts Handle at 20 with no padding.
struct SettingsCreate {
  std::size_t StructSize;
  Uuid Guid;
  HANDLE Handle;
};

// The union is 8-aligned because of its 8-byte Number. So on 64-bit the int Type at 24 is followed
// by 4 bytes of padding, and Number, String and Data.Size all start at 32.
struct SettingsItem {
  std::size_t StructSize;
  std::size_t Root;
  const wchar_t* Name;
  int Type;
  union {
    unsigned long long Number;
    const wchar_t* String;
    struct {
      std::size_t Size;
      const void* Data;
    } Data;
  };
};

using MessageService = INT_PTR(WINAPI*)(const Uuid* plugin, const Uuid* id,
                                        unsigned long long flags, const wchar_t* help,
                                        const wchar_t* const* items, std::size_t count,
                                        INT_PTR buttons);
using GetMsgService = const wchar_t*(WINAPI*)(const Uuid* plugin, INT_PTR msg);
using SaveScreenService = HANDLE(WINAPI*)(INT_PTR x1, INT_PTR y1, INT_PTR x2, INT_PTR y2);
using ScreenService = void(WINAPI*)(HANDLE screen);
using ViewerService = INT_PTR(WINAPI*)(const wchar_t* file, const wchar_t* title, INT_PTR x1,
                                       INT_PTR y1, INT_PTR x2, INT_PTR y2, unsigned long long flags,
                                       UINT_PTR codePage);
using EditorControlService = INT_PTR(WINAPI*)(INT_PTR editor, int command, INT_PTR param1,
                                              void* param2);
using AdvControlService = INT_PTR(WINAPI*)(const Uuid* plugin, int command, INT_PTR param1,
                                           void* param2);
using DialogInitService = HANDLE(WINAPI*)(const Uuid* plugin, const Uuid* id, INT_PTR x1,
                                          INT_PTR y1, INT_PTR x2, INT_PTR y2, const wchar_t* help,
                                          const DialogItemRecord* items, std::size_t count,
                                          INT_PTR reserved, unsigned long long flags, void* proc,
                                          void* param);
using DialogRunService = INT_PTR(WINAPI*)(HANDLE dialog);
using DialogFreeService = void(WINAPI*)(HANDLE dialog);
using SendDlgMessageService = INT_PTR(WINAPI*)(HANDLE dialog, INT_PTR msg, INT_PTR param1,
                                               void* param2);
using SettingsControlService = INT_PTR(WINAPI*)(HANDLE handle, int command, INT_PTR param1,
                                                void* param2);

// The services record of build 6730; the services this host does not offer
// stay null.
struct StartupInfo {
  // StructSize holds the host build's size, which for an older build is less than sizeof.
  // HandOverServices zeroes every byte from that size on, so fields past it read as null.
  std::size_t StructSize;
  const wchar_t* ModuleName;
  // The unnamed void* slots stand for services the host does not offer. They keep the offered ones
  // at FAR's offsets and stay null, because the whole record is zeroed before it is filled.
  void* Menu;
  MessageService Message;
  GetMsgService GetMsg;
  void* Panel;
  SaveScreenService SaveScreen;
  ScreenService RestoreScreen;
  void* DirListServices[4];
  ViewerService Viewer;
  void* EditorServices[2];
  EditorControlService EditorControl;
  void* StandardFunctions;
  void* HelpService;
  AdvControlService AdvControl;
  void* ControlServices[2];
  DialogInitService DialogInit;
  DialogRunService DialogRun;
  DialogFreeService DialogFree;
  SendDlgMessageService SendDlgMessage;
  void* MoreControlServices[6];
  SettingsControlService SettingsControl;
  void* Private;
  // Instance is the first field build 2927 lacks. OlderBuild takes its offset as that build's
  // size, so for such a host Instance and FreeScreen fall into the zeroed tail.
  void* Instance;
  // Set by HandOverServices, then cleared again by the tail memset when the build's size ends
  // before it. A plugin on an older host therefore finds null here.
  ScreenService FreeScreen;
};

#if defined(_WIN64)
// 96 bytes on 64-bit: 8 for StructSize, two 20-byte versions to 48, the 16-byte GUID to 64, then
// four 8-byte pointers.
static_assert(sizeof(GlobalInformation) == 96);
static_assert(offsetof(GlobalInformation, MinFarVersion) == 8);
static_assert(offsetof(GlobalInformation, Version) == 28);
static_assert(offsetof(GlobalInformation, Guid) == 48);
static_assert(offsetof(GlobalInformation, Title) == 64);
static_assert(offsetof(GlobalInformation, Description) == 72);
static_assert(offsetof(GlobalInformation, Author) == 80);
static_assert(offsetof(GlobalInformation, Instance) == 88);
static_assert(sizeof(MenuItems) == 24 && offsetof(MenuItems, Strings) == 8);
static_assert(offsetof(MenuItems, Count) == 16);
// 8 for StructSize, 8 for Flags, three 24-byte MenuItems at 16, 40 and 64, then two pointers at 88
// and 96: 104 bytes.
static_assert(sizeof(PluginInformation) == 104);
static_assert(offsetof(PluginInformation, Flags) == 8);
static_assert(offsetof(PluginInformation, DiskMenu) == 16);
static_assert(offsetof(PluginInformation, PluginMenu) == 40);
static_assert(offsetof(PluginInformation, PluginConfig) == 64);
static_assert(offsetof(PluginInformation, CommandPrefix) == 88);
static_assert(offsetof(PluginInformation, Instance) == 96);
static_assert(sizeof(OpenInformation) == 40 && offsetof(OpenInformation, OpenFrom) == 8);
static_assert(offsetof(OpenInformation, Guid) == 16 && offsetof(OpenInformation, Data) == 24);
static_assert(offsetof(OpenInformation, Instance) == 32);
static_assert(sizeof(ExitInformation) == 16 && offsetof(ExitInformation, Instance) == 8);
// Type takes 4 bytes and is padded to 8. Seven pointer-sized fields reach Flags at 64, and Data,
// MaxLength, UserData and the two Reserved words end at 112.
static_assert(sizeof(DialogItemRecord) == 112);
static_assert(offsetof(DialogItemRecord, X1) == 8 && offsetof(DialogItemRecord, Y1) == 16);
static_assert(offsetof(DialogItemRecord, X2) == 24 && offsetof(DialogItemRecord, Y2) == 32);
static_assert(offsetof(DialogItemRecord, Selected) == 40);
static_assert(offsetof(DialogItemRecord, History) == 48);
static_assert(offsetof(DialogItemRecord, Mask) == 56);
static_assert(offsetof(DialogItemRecord, Flags) == 64);
static_assert(offsetof(DialogItemRecord, Data) == 72);
static_assert(offsetof(DialogItemRecord, MaxLength) == 80);
static_assert(offsetof(DialogItemRecord, UserData) == 88);
static_assert(offsetof(DialogItemRecord, Reserved) == 96);
static_assert(sizeof(DialogItemData) == 24 && offsetof(DialogItemData, PtrLength) == 8);
static_assert(offsetof(DialogItemData, PtrData) == 16);
// Every field after StructSize is 8 bytes, so WindowArea lands at 152. The two 16-byte RECTs end
// the record at 184.
static_assert(sizeof(EditorInformation) == 184);
static_assert(offsetof(EditorInformation, EditorID) == 8);
static_assert(offsetof(EditorInformation, TotalLines) == 32);
static_assert(offsetof(EditorInformation, Overtype) == 80);
static_assert(offsetof(EditorInformation, BlockType) == 88);
static_assert(offsetof(EditorInformation, BlockStartLine) == 96);
static_assert(offsetof(EditorInformation, Options) == 104);
static_assert(offsetof(EditorInformation, BookmarkCount) == 120);
static_assert(offsetof(EditorInformation, CurState) == 136);
static_assert(offsetof(EditorInformation, CodePage) == 144);
static_assert(offsetof(EditorInformation, WindowArea) == 152);
static_assert(offsetof(EditorInformation, ClientArea) == 168);
static_assert(sizeof(EditorString) == 56 && offsetof(EditorString, StringNumber) == 8);
static_assert(offsetof(EditorString, StringLength) == 16);
static_assert(offsetof(EditorString, StringText) == 24);
static_assert(offsetof(EditorString, StringEOL) == 32);
static_assert(offsetof(EditorString, SelStart) == 40 && offsetof(EditorString, SelEnd) == 48);
static_assert(sizeof(SettingsCreate) == 32 && offsetof(SettingsCreate, Guid) == 8);
static_assert(offsetof(SettingsCreate, Handle) == 24);
// 8 + 8 + 8 for StructSize, Root and Name, then the 4-byte Type padded to 32, and the 16-byte
// union ends at 48.
static_assert(sizeof(SettingsItem) == 48 && offsetof(SettingsItem, Root) == 8);
static_assert(offsetof(SettingsItem, Name) == 16 && offsetof(SettingsItem, Type) == 24);
static_assert(offsetof(SettingsItem, Number) == 32 && offsetof(SettingsItem, Data.Size) == 32);
static_assert(offsetof(SettingsItem, Data.Data) == 40);
// 35 pointer-sized slots of 8 bytes each; SettingsControl is slot 31 (248) and FreeScreen slot 34
// (272).
static_assert(sizeof(StartupInfo) == 280);
static_assert(offsetof(StartupInfo, ModuleName) == 8);
static_assert(offsetof(StartupInfo, Message) == 24 && offsetof(StartupInfo, GetMsg) == 32);
static_assert(offsetof(StartupInfo, SaveScreen) == 48);
static_assert(offsetof(StartupInfo, RestoreScreen) == 56);
static_assert(offsetof(StartupInfo, Viewer) == 96);
static_assert(offsetof(StartupInfo, EditorControl) == 120);
static_assert(offsetof(StartupInfo, StandardFunctions) == 128);
static_assert(offsetof(StartupInfo, AdvControl) == 144);
static_assert(offsetof(StartupInfo, DialogInit) == 168);
static_assert(offsetof(StartupInfo, DialogRun) == 176);
static_assert(offsetof(StartupInfo, DialogFree) == 184);
static_assert(offsetof(StartupInfo, SendDlgMessage) == 192);
static_assert(offsetof(StartupInfo, SettingsControl) == 248);
static_assert(offsetof(StartupInfo, FreeScreen) == 272);
#else
// 76 bytes on 32-bit: StructSize 4, the versions from 4 to 44, the GUID to 60, four 4-byte
// pointers to 76. There is no tail padding, since nothing in the record needs 8-byte alignment.
static_assert(sizeof(GlobalInformation) == 76);
static_assert(offsetof(GlobalInformation, MinFarVersion) == 4);
static_assert(offsetof(GlobalInformation, Version) == 24);
static_assert(offsetof(GlobalInformation, Guid) == 44);
static_assert(offsetof(GlobalInformation, Title) == 60);
static_assert(offsetof(GlobalInformation, Description) == 64);
static_assert(offsetof(GlobalInformation, Author) == 68);
static_assert(offsetof(GlobalInformation, Instance) == 72);
static_assert(sizeof(MenuItems) == 12 && offsetof(MenuItems, Strings) == 4);
static_assert(offsetof(MenuItems, Count) == 8);
// StructSize 4, padding to 8 for the 8-byte Flags, Flags to 16, three 12-byte MenuItems to 52, two
// pointers to 60. The 8-byte alignment then rounds the record up to 64.
static_assert(sizeof(PluginInformation) == 64);
static_assert(offsetof(PluginInformation, Flags) == 8);
static_assert(offsetof(PluginInformation, DiskMenu) == 16);
static_assert(offsetof(PluginInformation, PluginMenu) == 28);
static_assert(offsetof(PluginInformation, PluginConfig) == 40);
static_assert(offsetof(PluginInformation, CommandPrefix) == 52);
static_assert(offsetof(PluginInformation, Instance) == 56);
static_assert(sizeof(OpenInformation) == 20 && offsetof(OpenInformation, OpenFrom) == 4);
static_assert(offsetof(OpenInformation, Guid) == 8 && offsetof(OpenInformation, Data) == 12);
static_assert(offsetof(OpenInformation, Instance) == 16);
static_assert(sizeof(ExitInformation) == 8 && offsetof(ExitInformation, Instance) == 4);
// The fields end at 60: Type, six INT_PTRs and two pointers reach 32, then Flags, Data, MaxLength,
// UserData and Reserved follow. The 8-byte alignment of Flags rounds the record up to 64.
static_assert(sizeof(DialogItemRecord) == 64);
static_assert(offsetof(DialogItemRecord, X1) == 4 && offsetof(DialogItemRecord, Y1) == 8);
static_assert(offsetof(DialogItemRecord, X2) == 12 && offsetof(DialogItemRecord, Y2) == 16);
static_assert(offsetof(DialogItemRecord, Selected) == 20);
static_assert(offsetof(DialogItemRecord, History) == 24);
static_assert(offsetof(DialogItemRecord, Mask) == 28);
static_assert(offsetof(DialogItemRecord, Flags) == 32);
static_assert(offsetof(DialogItemRecord, Data) == 40);
static_assert(offsetof(DialogItemRecord, MaxLength) == 44);
static_assert(offsetof(DialogItemRecord, UserData) == 48);
static_assert(offsetof(DialogItemRecord, Reserved) == 52);
static_assert(sizeof(DialogItemData) == 12 && offsetof(DialogItemData, PtrLength) == 4);
static_assert(offsetof(DialogItemData, PtrData) == 8);
// 27 four-byte fields reach WindowArea at 76, and the two 16-byte RECTs end at 108.
static_assert(sizeof(EditorInformation) == 108);
static_assert(offsetof(EditorInformation, EditorID) == 4);
static_assert(offsetof(EditorInformation, TotalLines) == 16);
static_assert(offsetof(EditorInformation, Overtype) == 40);
static_assert(offsetof(EditorInformation, BlockType) == 44);
static_assert(offsetof(EditorInformation, BlockStartLine) == 48);
static_assert(offsetof(EditorInformation, Options) == 52);
static_assert(offsetof(EditorInformation, BookmarkCount) == 60);
static_assert(offsetof(EditorInformation, CurState) == 68);
static_assert(offsetof(EditorInformation, CodePage) == 72);
static_assert(offsetof(EditorInformation, WindowArea) == 76);
static_assert(offsetof(EditorInformation, ClientArea) == 92);
static_assert(sizeof(EditorString) == 28 && offsetof(EditorString, StringNumber) == 4);
static_assert(offsetof(EditorString, StringLength) == 8);
static_assert(offsetof(EditorString, StringText) == 12);
static_assert(offsetof(EditorString, StringEOL) == 16);
static_assert(offsetof(EditorString, SelStart) == 20 && offsetof(EditorString, SelEnd) == 24);
static_assert(sizeof(SettingsCreate) == 24 && offsetof(SettingsCreate, Guid) == 4);
static_assert(offsetof(SettingsCreate, Handle) == 20);
static_assert(sizeof(SettingsItem) == 24 && offsetof(SettingsItem, Root) == 4);
static_assert(offsetof(SettingsItem, Name) == 8 && offsetof(SettingsItem, Type) == 12);
static_assert(offsetof(SettingsItem, Number) == 16 && offsetof(SettingsItem, Data.Size) == 16);
static_assert(offsetof(SettingsItem, Data.Data) == 20);
// 35 slots of 4 bytes each.
static_assert(sizeof(StartupInfo) == 140);
static_assert(offsetof(StartupInfo, ModuleName) == 4);
static_assert(offsetof(StartupInfo, Message) == 12 && offsetof(StartupInfo, GetMsg) == 16);
static_assert(offsetof(StartupInfo, SaveScreen) == 24);
static_assert(offsetof(StartupInfo, RestoreScreen) == 28);
static_assert(offsetof(StartupInfo, Viewer) == 48);
static_assert(offsetof(StartupInfo, EditorControl) == 60);
static_assert(offsetof(StartupInfo, StandardFunctions) == 64);
static_assert(offsetof(StartupInfo, AdvControl) == 72);
static_assert(offsetof(StartupInfo, DialogInit) == 84);
static_assert(offsetof(StartupInfo, DialogRun) == 88);
static_assert(offsetof(StartupInfo, DialogFree) == 92);
static_assert(offsetof(StartupInfo, SendDlgMessage) == 96);
static_assert(offsetof(StartupInfo, SettingsControl) == 124);
static_assert(offsetof(StartupInfo, FreeScreen) == 136);
#endif

// The plugin's entry points, as the host calls them.
using GetGlobalInfoProc = void(WINAPI*)(GlobalInformation*);
using SetStartupInfoProc = void(WINAPI*)(const StartupInfo*);
using GetPluginInfoProc = void(WINAPI*)(PluginInformation*);
using OpenProc = HANDLE(WINAPI*)(const OpenInformation*);
using ExitFarProc = void(WINAPI*)(const ExitInformation*);

// Where OpenW is called from: the editor's plugin menu.
constexpr int kOpenFromEditor = 5;
// Menu flags.
constexpr unsigned long long kPfDisablePanels = 2;
// MenuScenario demands exactly this flag together with kPfDisablePanels, and nothing else.
constexpr unsigned long long kPfEditor = 4;
// Message flags.
constexpr unsigned long long kFmsgWarning = 0x1;
constexpr unsigned long long kFmsgLeftAlign = 0x8;
// HostMessage refuses any box with this flag, with -1, before reading the items.
constexpr unsigned long long kFmsgAllInOne = 0x10;
// Dialog item types, flags, check states and messages.
constexpr int kDiEdit = 4;
constexpr int kDiPasswordEdit = 5;
// The item flags lie above bit 31. This is why DialogItemRecord::Flags is 64 bits wide on both
// architectures.
constexpr unsigned long long kDifDefaultButton = 0x100000000ull;
constexpr unsigned long long kDifFocus = 0x200000000ull;
constexpr INT_PTR kDmGetText = 7;
constexpr INT_PTR kDmGetCheck = 25;
// The answer to this message is a pointer into the host's copy of the item's text, returned as an
// INT_PTR.
constexpr INT_PTR kDmGetConstTextPtr = 63;
// EditorControl.
constexpr INT_PTR kCurrentEditor = -1;
constexpr int kEctlGetString = 0;
constexpr int kEctlGetInfo = 6;
// Viewer flags.
constexpr unsigned long long kVfNonModal = 0x1;
constexpr unsigned long long kVfDeleteOnClose = 0x2;
// CheckReport requires this flag to be absent from the viewer's flags.
constexpr unsigned long long kVfImmediateReturn = 0x100;
// HostViewer deletes the file for this flag as well, but leaves the folder alone.
constexpr unsigned long long kVfDeleteOnlyFileOnClose = 0x200;
// The code page CheckReport accepts for a report without the UTF-8 byte order mark. The editor
// record reports it as the editor's code page too.
constexpr UINT_PTR kCodePageUtf8 = 65001;
// AdvControl.
constexpr int kActlGetFarManagerVersion = 0;
// SettingsControl.
constexpr int kSctlCreate = 0;
constexpr int kSctlFree = 1;
constexpr int kSctlSet = 2;
constexpr int kSctlGet = 3;
// The only settings location HostSettingsControl accepts without a protocol error.
constexpr INT_PTR kPslRoaming = 0;
constexpr int kFstQword = 2;
constexpr int kFstString = 3;
// A stored value of this type is never handed back: SCTL_GET answers 0 for it, and SCTL_SET
// refuses to store it.
constexpr int kFstData = 4;
// The longest record FAR takes from a plugin.
constexpr std::size_t kLongestRecord = 65536;

// The record sizes of the host's build, and of the oldest build that has the
// interface the module uses: FAR appends new fields only, and build 2927
// lacked the Instance fields (and the services record FreeScreen after it)
// and the editor record's two areas.
struct HostBuild {
  // What ACTL_GETFARMANAGERVERSION reports, and what LoadModule compares against the plugin's
  // MinFarVersion.
  FarVersion version;
  // The sizes the host writes into StructSize of each record it hands out. GlobalInfo, PluginInfo
  // and EditorInfo copies are also bounded by them.
  std::size_t startupInfoSize;
  std::size_t globalInfoSize;
  std::size_t pluginInfoSize;
  std::size_t openInfoSize;
  std::size_t exitInfoSize;
  std::size_t editorInfoSize;
};

// The full sizes of the records declared here; OlderBuild derives the shorter ones from them.
const HostBuild kBuild6730 = {{3, 0, 0, 6730, 0},        sizeof(StartupInfo),
                              sizeof(GlobalInformation), sizeof(PluginInformation),
                              sizeof(OpenInformation),   sizeof(ExitInformation),
                              sizeof(EditorInformation)};

// Each size is the offset of the first field the older build lacks, so the record ends right
// before it. On 64-bit the services record shrinks from 280 to 264 bytes, GlobalInfo from 96 to
// 88, and the editor record from 184 to 152.
HostBuild OlderBuild(const FarVersion& version) {
  return {version,
          offsetof(StartupInfo, Instance),
          offsetof(GlobalInformation, Instance),
          offsetof(PluginInformation, Instance),
          offsetof(OpenInformation, Instance),
          offsetof(ExitInformation, Instance),
          offsetof(EditorInformation, WindowArea)};
}

// Whether `a` is older than `b`, as FAR compares them: major, minor, build,
// revision; the stage does not count.
bool Older(const FarVersion& a, const FarVersion& b) {
  if (a.Major != b.Major)
    return a.Major < b.Major;
  if (a.Minor != b.Minor)
    return a.Minor < b.Minor;
  if (a.Build != b.Build)
    return a.Build < b.Build;
  // Equal versions are not older, so a host exactly at MinFarVersion takes the plugin.
  return a.Revision < b.Revision;
}

// Printed in comparison order, Build before Revision. {3, 0, 1, 2927, 0} reads "3.0.2927.1".
std::string VersionText(const FarVersion& v) {
  return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Build) +
         "." + std::to_string(v.Revision);
}

// --- Text -------------------------------------------------------------------

std::string Utf8(const wchar_t* text, std::size_t length) {
  // Empty input returns early, since WideCharToMultiByte treats a zero length as an invalid
  // parameter.
  if (length == 0)
    return {};
  // The first call only measures the output. A result of 0, which means failure, leaves an empty
  // string rather than a negative size.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr,
                        nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) {
  return Utf8(text.data(), text.size());
}

// A null pointer gives an empty string, so optional texts such as the viewer's title or a dialog
// item's Data can be passed straight in.
std::string Utf8(const wchar_t* text) {
  return text == nullptr ? std::string() : Utf8(text, std::wcslen(text));
}

// The same two-pass sizing as Utf8. codePage lets ReadLanguage decode a file without a mark in the
// OEM code page.
std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
  if (text.empty())
    return {};
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// --- Files ------------------------------------------------------------------

std::string g_pluginDir;  // the plugin's folder, ending in a backslash

// --- The language file, as FAR 3 reads it -------------------------------------

struct LanguageFile {
  // name and description come from the .Language= line. utf8Bom tells whether the file began with
  // the UTF-8 byte order mark, which LanguageScenario demands. messages keep file order, so a
  // message number is an index into them.
  std::wstring name, description;
  bool utf8Bom = false;
  std::vector<std::wstring> messages;
};

// FAR's escapes in a message: \\ \" \n \r \b \t, and "" for a quote.
std::wstring Unescape(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // A backslash followed by one of the six letters becomes its character, and both are consumed.
    // Any other backslash, or one at the very end, is kept as it is.
    if (c == L'\\' && i + 1 < text.size()) {
      const wchar_t e = text[i + 1];
      const wchar_t* from = L"\\\"nrbt";
      const wchar_t* to = L"\\\"\n\r\b\t";
      const wchar_t* at = std::wcschr(from, e);
      // wcschr also finds the terminator. Without the e != L'\0' test, a NUL after a backslash
      // would match it and be replaced by the terminator of `to`.
      if (at != nullptr && e != L'\0') {
        out += to[at - from];
        ++i;
        continue;
      }
    } else if (c == L'"' && i + 1 < text.size() && text[i + 1] == L'"') {
      out += L'"';
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// Reads a .lng file: a UTF-8 or UTF-16 byte order mark is honoured; without
// one the file is UTF-8 when it decodes as such, otherwise the OEM code page.
// The .Language= line must come before the first message. False when the
// file cannot be read or is no language file.
bool ReadLanguage(const std::wstring& path, LanguageFile& file) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes))
    return false;
  std::wstring text;
  // A file shorter than three bytes simply fails this comparison, so short files fall through to
  // the later branches.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    file.utf8Bom = true;
    text = Wide(bytes.substr(3));
  } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
    // The UTF-16 little-endian mark is skipped, and an odd trailing byte is dropped by the
    // division. wchar_t is 16 bits on Windows, so each pair of bytes is one unit.
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  } else if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                 static_cast<int>(bytes.size()), nullptr, 0) > 0) {
    // Reached only when the whole file decodes as strict UTF-8 under MB_ERR_INVALID_CHARS. An
    // empty file fails that test, goes to the OEM branch, and gives empty text there too.
    text = Wide(bytes);
  } else {
    text = Wide(bytes, CP_OEMCP);
  }
  // Set by the .Language= line. A message line seen before it makes the whole file no language
  // file.
  bool header = false;
  std::size_t start = 0;
  // The loop runs while start <= size, so a last line without a newline is still read. After the
  // last line, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos)
      end = text.size();
    std::wstring line = text.substr(start, end - start);
    start = end + 1;
    // Spaces, tabs and the CR of CR LF ends are trimmed from both sides before the line is
    // classified. A line of nothing but those becomes empty.
    const std::size_t first = line.find_first_not_of(L" \t\r");
    const std::size_t last = line.find_last_not_of(L" \t\r");
    line = first == std::wstring::npos ? std::wstring() : line.substr(first, last - first + 1);
    // rfind(x, 0) == 0 tests for a prefix. The value after the 10-character prefix splits at its
    // first comma: ".Language=English,English" gives "English" twice, and with no comma the
    // description is empty.
    if (line.rfind(L".Language=", 0) == 0) {
      const std::wstring value = line.substr(10);
      const std::size_t comma = value.find(L',');
      file.name = value.substr(0, comma);
      file.description = comma == std::wstring::npos ? std::wstring() : value.substr(comma + 1);
      header = true;
    } else if (!line.empty() && line[0] == L'"') {
      if (!header)
        return false;
      std::wstring body = line.substr(1);
      // Only one closing quote is stripped. A message ending in an escaped quote, such as `"say
      // \""`, keeps `say \"`, which Unescape turns into `say "`.
      if (!body.empty() && body.back() == L'"')
        body.pop_back();
      file.messages.push_back(Unescape(body));
    }
  }
  // True only once a header was read. A header with no messages still counts as a language file.
  return header;
}

// The plugin's language as FAR 3 picks it from the DLL's folder: the file
// named as the interface language, else English, else the last one read.
bool LoadLanguage(const std::string& folder, const std::wstring& language, LanguageFile& chosen,
                  std::string& error) {
  WIN32_FIND_DATAW found;
  const std::wstring wideFolder = Wide(folder);
  // wideFolder ends in a backslash, as g_pluginDir does, so the pattern and each found name append
  // straight onto it to form full paths.
  HANDLE search = FindFirstFileW((wideFolder + L"*.lng").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = "no .lng file in " + folder;
    return false;
  }
  std::vector<LanguageFile> files;
  // Files that fail ReadLanguage are passed over; only files read whole are candidates.
  do {
    LanguageFile file;
    if (ReadLanguage(wideFolder + found.cFileName, file))
      files.push_back(file);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (files.empty()) {
    error = "no language file in " + folder;
    return false;
  }
  // Compares the .Language= name case-insensitively and independently of locale; the first file
  // with that name wins.
  const auto named = [&](const std::wstring& name) -> const LanguageFile* {
    for (const LanguageFile& f : files) {
      if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, f.name.c_str(), -1, name.c_str(), -1) ==
          CSTR_EQUAL)
        return &f;
    }
    return nullptr;
  };
  const LanguageFile* pick = named(language);
  if (pick == nullptr)
    pick = named(L"English");
  // With neither the asked language nor English present, the last readable file in the search's
  // order is taken.
  chosen = pick != nullptr ? *pick : files.back();
  return true;
}

// --- The recorded host --------------------------------------------------------

struct HostCall {
  // Every field other than kind keeps its default unless the service that records the call sets
  // it, so checks can rely on those defaults.
  explicit HostCall(std::string k) : kind(std::move(k)) {}
  std::string kind;        // "GetMsg", "Message", "Dialog", "SaveScreen", ...
  // Set through IsPlugin. PluginKept fails the command if any call that names a plugin has it
  // false.
  bool pluginKept = true;  // the plugin's own GUID came with the call
  // Also holds AdvControl's command, the line number EditorLine asked for, and SettingsCreate's
  // location argument.
  INT_PTR number = 0;      // GetMsg: the message; Dialog: the result
  unsigned long long flags = 0;
  // Stays true unless a box or dialog passed a help topic. RunCommand requires it for every
  // Message and DialogInit.
  bool helpIsNull = true;
  // 0 marks a progress note, which is drawn and left at once; Boxes keeps only calls with a
  // positive count.
  INT_PTR buttons = 0;
  INT_PTR x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  UINT_PTR codePage = 0;
  std::vector<std::string> items;             // Message: the item texts; Dialog: the initial texts
  std::vector<INT_PTR> selected;              // Dialog: the initial check states
  std::vector<unsigned long long> itemFlags;  // Dialog: the items' flags
  std::string path, title, content;           // Viewer: the file as handed over
  // Whether the viewer could read the file when it was opened. HostViewer returns 1 or 0 to match.
  bool fileExisted = false;
  std::size_t simLogAtClose = 0;  // Viewer: the server's log when the viewer closed
  bool folderRemoved = false;     // Viewer: the report's folder went with the report
};

// One showing of the dialog: texts and check-box states to set, then the
// item that closes it.
struct DialogAnswer {
  // Pairs of item index and UTF-8 text to type into edit lines; indices outside the dialog are
  // skipped.
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, int>> checks;
  // kDefaultButton closes the dialog as Enter would; the scenarios set -1 to close it as a cancel.
  int result = kDefaultButton;
};

struct EditorLine {
  std::wstring text;
  INT_PTR selStart = 0;  // -1: outside the block
  // With selStart 0, -1 marks a selection that runs to the line's end. SelectLines uses {0, -1}
  // for a line inside the block and {-1, -1} for one outside.
  INT_PTR selEnd = -1;
};

// A dialog the host made from the plugin's items: its own copy of them.
struct HostDialog {
  // The host's copy of one item. Pointers handed out by DM_GETCONSTTEXTPTR point into text and
  // read as '#'s after DialogFree.
  struct Item {
    int type = 0;
    unsigned long long flags = 0;
    INT_PTR selected = 0;
    std::size_t maxLength = 0;
    std::wstring text;
  };
  std::vector<Item> items;
  // These two enforce the order: the dialog is made, run at most once, and freed once. Anything
  // else is a protocol error.
  bool ran = false;
  bool freed = false;
};

// A value in the settings store.
struct StoredSetting {
  // type is the FST_ value. number holds a QWORD and text a string, the other staying at its
  // default, so the defaulted == compares both.
  int type = 0;
  unsigned long long number = 0;
  std::wstring text;
  bool operator==(const StoredSetting&) const = default;
};
using SettingsStore = std::map<std::wstring, StoredSetting>;

// A settings handle: the writes made through it, committed when it is
// freed, and the texts handed out through it, valid until then.
struct SettingsHandle {
  // Pending writes, keyed by name. They are copied into the store only on SCTL_FREE.
  SettingsStore written;
  // A deque, so texts already handed out keep their addresses as more are added. SCTL_FREE
  // overwrites them with '#', so a read after the free shows.
  std::deque<std::wstring> handedOut;
  bool freed = false;
};

struct Host {
  // The FAR build the host plays. OldestBuildScenario swaps it and puts kBuild6730 back.
  HostBuild build = kBuild6730;
  // Set by LoadModule once GlobalInfo has passed; IsPlugin and SCTL_CREATE compare against it.
  Uuid plugin{};  // the GUID the plugin gave in its GlobalInfo
  LanguageFile language;
  // Parallel to language.messages and rebuilt on every load; Msg reads from it.
  std::vector<std::string> messages;  // the language's messages in UTF-8, for the checks
  // Cleared at the start of each command and of MenuScenario, so CallsOf sees only one command's
  // calls.
  std::vector<HostCall> calls;
  // The script of the running command.
  INT_PTR blockType = 1;
  INT_PTR blockStartLine = 0;
  std::vector<EditorLine> lines;
  // Consumed front first, one per DialogRun. A run with none left is a protocol error and closes
  // with -1.
  std::deque<DialogAnswer> dialogAnswers;
  // Answers for boxes with buttons, consumed in order.
  std::deque<int> boxAnswers;
  // Screen snapshots handed out and not yet restored.
  std::set<std::uintptr_t> liveSnapshots;
  // Handles are counter values cast to HANDLE and never dereferenced. Each SaveScreen takes the
  // next one.
  std::uintptr_t nextSnapshot = 0x5000;
  // A deque so each dialog's address, which serves as its handle, stays fixed as more dialogs are
  // made.
  std::deque<HostDialog> dialogs;
  // FAR's store of the plugin's settings (its roaming PluginsData file).
  SettingsStore store;
  // Same as dialogs: the element's address is the handle written back by SCTL_CREATE.
  std::deque<SettingsHandle> settingsHandles;
  // Misuses of a service, in order. RunCommand and MenuScenario report them as one check and clear
  // them.
  std::vector<std::string> protocolErrors;
};

// One host for the whole process. The store and the build survive loads and rounds, so each
// scenario resets what it depends on.
Host g_host;

// Returns a function-local static empty string for a number outside the messages. Checks built
// from it still run and just fail to match.
const std::string& Msg(int n) {
  static const std::string none;
  return n >= 0 && static_cast<std::size_t>(n) < g_host.messages.size()
             ? g_host.messages[static_cast<std::size_t>(n)]
             : none;
}

// A null GUID counts as not the plugin.
bool IsPlugin(const Uuid* id) {
  return id != nullptr && *id == g_host.plugin;
}

// A number past the language file: FAR shows a box offering to quit, and
// gives "".
const wchar_t* WINAPI HostGetMsg(const Uuid* plugin, INT_PTR msg) {
  // Recorded before any refusal, so PluginKept also sees calls made with a foreign GUID.
  HostCall c("GetMsg");
  c.pluginKept = IsPlugin(plugin);
  c.number = msg;
  g_host.calls.push_back(c);
  // A foreign or null GUID gets an empty text without a protocol error; PluginKept reports it
  // instead.
  if (!c.pluginKept)
    return L"";
  if (msg < 0 || static_cast<std::size_t>(msg) >= g_host.language.messages.size()) {
    g_host.protocolErrors.push_back("GetMsg of message " + std::to_string(msg) +
                                    ", past the language file");
    return L"";
  }
  // The pointer stays valid until g_host.language is replaced, which LoadModule does on every
  // load.
  return g_host.language.messages[static_cast<std::size_t>(msg)].c_str();
}

INT_PTR WINAPI HostMessage(const Uuid* plugin, const Uuid* /*id*/, unsigned long long flags,
                           const wchar_t* help, const wchar_t* const* items, std::size_t count,
                           INT_PTR buttons) {
  HostCall c("Message");
  c.pluginKept = IsPlugin(plugin);
  c.flags = flags;
  c.helpIsNull = help == nullptr;
  c.buttons = buttons;
  // The flag is tested before the items are read: with it set, items is not an array of count
  // strings.
  if (flags & kFmsgAllInOne) {
    // The items would be read as one string: a plugin passing an array
    // gets a box of its title alone.
    g_host.protocolErrors.push_back("a box with the all-in-one flag");
    g_host.calls.push_back(c);
    return -1;
  }
  // Null item pointers are recorded as empty texts.
  for (std::size_t i = 0; i < count; ++i)
    c.items.push_back(items[i] ? Utf8(items[i]) : "");
  g_host.calls.push_back(c);
  // The call is recorded with its items even when refused, so failing checks can show what was
  // sent.
  if (count < 2) {
    g_host.protocolErrors.push_back("a message box of " + std::to_string(count) + " items");
    return -1;
  }
  // A box without buttons is drawn and left at once.
  if (buttons == 0 || g_host.boxAnswers.empty())
    return buttons == 0 ? -1 : 0;
  // Only a box with buttons takes an answer from the script, one per box in order. A note gives
  // -1, and a box with no answer left gives 0.
  const int answer = g_host.boxAnswers.front();
  g_host.boxAnswers.pop_front();
  return answer;
}

// A handle is valid only as the address of a dialog made since the last clear. Anything else,
// including INVALID_HANDLE_VALUE, gives null.
HostDialog* FindDialog(HANDLE handle) {
  for (HostDialog& d : g_host.dialogs) {
    if (reinterpret_cast<HANDLE>(&d) == handle)
      return &d;
  }
  return nullptr;
}

// Copies the plugin's items; nothing of the array is kept or written.
HANDLE WINAPI HostDialogInit(const Uuid* plugin, const Uuid* id, INT_PTR x1, INT_PTR y1, INT_PTR x2,
                             INT_PTR y2, const wchar_t* help, const DialogItemRecord* items,
                             std::size_t count, INT_PTR /*reserved*/, unsigned long long /*flags*/,
                             void* /*proc*/, void* /*param*/) {
  HostCall c("DialogInit");
  c.pluginKept = IsPlugin(plugin);
  c.helpIsNull = help == nullptr;
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  // The missing dialog GUID is a protocol error of its own, and the dialog is refused just below
  // as well.
  if (id == nullptr)
    g_host.protocolErrors.push_back("DialogInit without a dialog GUID (FAR reads it unchecked)");
  // A refused dialog is recorded but gets INVALID_HANDLE_VALUE and no HostDialog, so a later Run
  // or Free of it is a protocol error.
  if (!c.pluginKept || id == nullptr || items == nullptr || count == 0) {
    g_host.calls.push_back(c);
    return INVALID_HANDLE_VALUE;
  }
  // emplace_back on the deque leaves earlier dialogs where they are, so their handles stay valid.
  HostDialog& dialog = g_host.dialogs.emplace_back();
  for (std::size_t i = 0; i < count; ++i) {
    HostDialog::Item item;
    item.type = items[i].Type;
    item.flags = items[i].Flags;
    item.selected = items[i].Selected;
    item.maxLength = items[i].MaxLength;
    // A null Data becomes an empty text.
    item.text = items[i].Data != nullptr ? items[i].Data : L"";
    dialog.items.push_back(item);
    c.items.push_back(Utf8(item.text));
    c.selected.push_back(item.selected);
    c.itemFlags.push_back(item.flags);
  }
  g_host.calls.push_back(c);
  return reinterpret_cast<HANDLE>(&dialog);
}

// The user edits the host's copy; the result is the closing item.
INT_PTR WINAPI HostDialogRun(HANDLE handle) {
  HostCall c("DialogRun");
  HostDialog* dialog = FindDialog(handle);
  // Each dialog runs once. A second run, a freed dialog or an unknown handle returns -1 with a
  // protocol error.
  if (dialog == nullptr || dialog->freed || dialog->ran) {
    g_host.protocolErrors.push_back("DialogRun of a dialog not made, or run or freed already");
    g_host.calls.push_back(c);
    return -1;
  }
  // Marked as run before the script is consulted, so even an unexpected showing cannot be run
  // again.
  dialog->ran = true;
  DialogAnswer answer;
  if (!g_host.dialogAnswers.empty()) {
    answer = g_host.dialogAnswers.front();
    g_host.dialogAnswers.pop_front();
  } else {
    g_host.protocolErrors.push_back("a showing of the dialog the script did not expect");
    answer.result = -1;
  }
  const auto count = static_cast<int>(dialog->items.size());
  // Typed texts go into the host's copy only. The plugin learns them through SendDlgMessage, never
  // from its own array.
  for (const auto& [index, text] : answer.texts) {
    if (index < 0 || index >= count)
      continue;
    HostDialog::Item& item = dialog->items[static_cast<std::size_t>(index)];
    if (item.type != kDiEdit && item.type != kDiPasswordEdit)
      g_host.protocolErrors.push_back("the script types into item " + std::to_string(index) +
                                      ", which is no edit line");
    // Converted to UTF-16 before the limit applies, so the limit counts UTF-16 units. 600 'a's
    // typed into a field whose limit is below 600 are cut to that limit.
    item.text = Wide(text);
    // An edit line takes no more than its limit.
    if (item.maxLength != 0 && item.text.size() > item.maxLength)
      item.text.resize(item.maxLength);
  }
  // Check states are set as given, without regard to the item's type.
  for (const auto& [index, state] : answer.checks) {
    if (index >= 0 && index < count)
      dialog->items[static_cast<std::size_t>(index)].selected = state;
  }
  c.number = answer.result;
  g_host.calls.push_back(c);
  return answer.result;
}

INT_PTR WINAPI HostSendDlgMessage(HANDLE handle, INT_PTR msg, INT_PTR param1, void* param2) {
  HostDialog* dialog = FindDialog(handle);
  if (dialog == nullptr || dialog->freed) {
    g_host.protocolErrors.push_back("SendDlgMessage " + std::to_string(msg) +
                                    " to a dialog freed or never made");
    return 0;
  }
  // param1 is the item index. An index out of range gives 0 and a protocol error.
  if (param1 < 0 || static_cast<std::size_t>(param1) >= dialog->items.size()) {
    g_host.protocolErrors.push_back("SendDlgMessage to item " + std::to_string(param1));
    return 0;
  }
  HostDialog::Item& item = dialog->items[static_cast<std::size_t>(param1)];
  // A pointer into the host's copy, readable until DialogFree fills the text with '#'.
  if (msg == kDmGetConstTextPtr)
    return reinterpret_cast<INT_PTR>(item.text.c_str());
  if (msg == kDmGetCheck)
    return item.selected;
  // With no record, or a record without a buffer, the text's length in characters is returned, so
  // the caller can size a buffer first.
  if (msg == kDmGetText) {
    if (param2 == nullptr)
      return static_cast<INT_PTR>(item.text.size());
    auto* data = static_cast<DialogItemData*>(param2);
    // The record's StructSize must lie between this record's own size and kLongestRecord.
    if (data->StructSize < sizeof *data || data->StructSize > kLongestRecord) {
      g_host.protocolErrors.push_back("DM_GETTEXT with a record of " +
                                      std::to_string(data->StructSize) + " bytes");
      return 0;
    }
    if (data->PtrData == nullptr)
      return static_cast<INT_PTR>(item.text.size());
    // Copies at most PtrLength characters, then writes a terminator after them, so the buffer must
    // hold PtrLength + 1. For "SCOTT" with PtrLength 3, "SCO" and a NUL are written and 3 is
    // returned.
    const std::size_t n = item.text.size() < data->PtrLength ? item.text.size() : data->PtrLength;
    std::memcpy(data->PtrData, item.text.data(), n * sizeof(wchar_t));
    data->PtrData[n] = L'\0';
    return static_cast<INT_PTR>(n);
  }
  g_host.protocolErrors.push_back("SendDlgMessage " + std::to_string(msg));
  return 0;
}

// Frees the dialog: its texts are gone, and a pointer kept to one shows it.
void WINAPI HostDialogFree(HANDLE handle) {
  // Recorded first, so even a refused free counts among the DialogFree calls the checks look at.
  g_host.calls.push_back(HostCall("DialogFree"));
  HostDialog* dialog = FindDialog(handle);
  if (dialog == nullptr || dialog->freed) {
    g_host.protocolErrors.push_back("DialogFree of a dialog freed or never made");
    return;
  }
  dialog->freed = true;
  // Each text keeps its length but turns into '#'s, so a pointer kept from DM_GETCONSTTEXTPTR
  // reads '#'s instead of the typed input.
  for (HostDialog::Item& item : dialog->items)
    std::fill(item.text.begin(), item.text.end(), L'#');
}

HANDLE WINAPI HostSaveScreen(INT_PTR x1, INT_PTR y1, INT_PTR x2, INT_PTR y2) {
  HostCall c("SaveScreen");
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  g_host.calls.push_back(c);
  // Each snapshot stays live until RestoreScreen or FreeScreen releases it. RunCommand fails the
  // command if any is left.
  const std::uintptr_t handle = g_host.nextSnapshot++;
  g_host.liveSnapshots.insert(handle);
  return reinterpret_cast<HANDLE>(handle);
}

void ReleaseSnapshot(HANDLE screen, const char* how) {
  if (screen == nullptr)
    return;  // the whole screen, without a snapshot
  // erase returns how many elements it removed. Releasing a handle twice, or one never handed out,
  // is therefore a protocol error.
  if (g_host.liveSnapshots.erase(reinterpret_cast<std::uintptr_t>(screen)) == 0)
    g_host.protocolErrors.push_back(std::string(how) + " of a snapshot that is not live");
}

void WINAPI HostRestoreScreen(HANDLE screen) {
  g_host.calls.push_back(HostCall("RestoreScreen"));
  ReleaseSnapshot(screen, "RestoreScreen");
}

void WINAPI HostFreeScreen(HANDLE screen) {
  g_host.calls.push_back(HostCall("FreeScreen"));
  ReleaseSnapshot(screen, "FreeScreen");
}

// The non-modal viewer returns when the user closes it (no modal window is
// open here). Delete-on-close takes the file, and its folder when that is
// left empty.
INT_PTR WINAPI HostViewer(const wchar_t* file, const wchar_t* title, INT_PTR x1, INT_PTR y1,
                          INT_PTR x2, INT_PTR y2, unsigned long long flags, UINT_PTR codePage) {
  HostCall c("Viewer");
  // A null file becomes an empty path, which fails to read, so fileExisted is false.
  const std::wstring path = file ? file : L"";
  c.path = Utf8(path);
  c.title = Utf8(title);
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.flags = flags;
  c.codePage = codePage;
  // The file is read before anything is deleted, so content holds what the user would see.
  c.fileExisted = ReadWholeFile(path, c.content);
  // Either delete flag removes the file. Only kVfDeleteOnClose also tries the folder, and
  // RemoveDirectoryW removes only an empty one, so a folder still holding another file stays.
  if (flags & (kVfDeleteOnClose | kVfDeleteOnlyFileOnClose)) {
    DeleteFileW(path.c_str());
    const std::size_t slash = path.find_last_of(L"\\/");
    if ((flags & kVfDeleteOnlyFileOnClose) == 0 && slash != std::wstring::npos)
      c.folderRemoved = RemoveDirectoryW(path.substr(0, slash).c_str()) != 0;
  }
  // The server log's length at the moment of closing. FullCommandScenario requires the logoff to
  // lie after this point.
  c.simLogAtClose = SimLogSize();
  g_host.calls.push_back(c);
  return c.fileExisted ? 1 : 0;
}

// The editor answers for its whole state: every field of the information
// record holds the editor's value, as far as the host's build fills it.
INT_PTR WINAPI HostEditorControl(INT_PTR editor, int command, INT_PTR /*param1*/, void* param2) {
  // Only the current editor, -1, is served.
  if (editor != kCurrentEditor) {
    g_host.protocolErrors.push_back("EditorControl of editor " + std::to_string(editor));
    return 0;
  }
  if (command == kEctlGetInfo) {
    g_host.calls.push_back(HostCall("EditorInfo"));
    auto* info = static_cast<EditorInformation*>(param2);
    // The shortest record accepted is one without the two areas, that is an older build's size.
    // Anything shorter, or longer than kLongestRecord, is a protocol error.
    const std::size_t needed = offsetof(EditorInformation, WindowArea);
    if (info == nullptr || info->StructSize < needed || info->StructSize > kLongestRecord) {
      g_host.protocolErrors.push_back("ECTL_GETINFO with a record of " +
                                      std::to_string(info ? info->StructSize : 0) + " bytes");
      return 0;
    }
    // The full record is built, then only the smaller of the plugin's size and the build's size is
    // copied. A 184-byte record on an older host (152) keeps its two areas untouched.
    EditorInformation full;
    std::memset(&full, 0, sizeof full);
    full.StructSize = info->StructSize;
    full.EditorID = 3;
    full.WindowSizeX = 80;
    full.WindowSizeY = 25;
    full.TotalLines = static_cast<INT_PTR>(g_host.lines.size());
    // The cursor sits on the last line, the same line that ECTL_GETSTRING with -1 returns.
    full.CurLine = static_cast<INT_PTR>(g_host.lines.size()) - 1;
    full.CurPos = 9;
    full.CurTabPos = 9;
    full.LeftPos = 5;
    full.BlockType = g_host.blockType;
    full.BlockStartLine = g_host.blockStartLine;
    full.Options = 0x1F;
    full.TabSize = 8;
    full.BookmarkCount = 10;
    full.SessionBookmarkCount = 4;
    full.CurState = 2;
    full.CodePage = kCodePageUtf8;
    full.WindowArea = {0, 1, 79, 23};
    full.ClientArea = {0, 1, 79, 23};
    std::size_t filled = info->StructSize < g_host.build.editorInfoSize
                             ? info->StructSize
                             : g_host.build.editorInfoSize;
    std::memcpy(static_cast<void*>(info), &full, filled);
    return 1;
  }
  if (command == kEctlGetString) {
    auto* line = static_cast<EditorString*>(param2);
    if (line == nullptr || line->StructSize < sizeof *line || line->StructSize > kLongestRecord) {
      g_host.protocolErrors.push_back("ECTL_GETSTRING with a record of " +
                                      std::to_string(line ? line->StructSize : 0) + " bytes");
      return 0;
    }
    HostCall c("EditorLine");
    c.number = line->StringNumber;
    g_host.calls.push_back(c);
    // -1 asks for the current line, which here is the last one.
    INT_PTR number = line->StringNumber;
    if (number == -1)
      number = static_cast<INT_PTR>(g_host.lines.size()) - 1;
    // A line outside the editor leaves the record unchanged and returns 0.
    if (number < 0 || static_cast<std::size_t>(number) >= g_host.lines.size())
      return 0;
    const EditorLine& l = g_host.lines[static_cast<std::size_t>(number)];
    // Points into g_host.lines, valid until a scenario replaces the lines.
    line->StringText = l.text.c_str();
    line->StringEOL = L"\r\n";
    line->StringLength = static_cast<INT_PTR>(l.text.size());
    line->SelStart = l.selStart;
    line->SelEnd = l.selEnd;
    return 1;
  }
  g_host.protocolErrors.push_back("EditorControl command " + std::to_string(command));
  return 0;
}

INT_PTR WINAPI HostAdvControl(const Uuid* plugin, int command, INT_PTR /*param1*/, void* param2) {
  HostCall c("AdvControl");
  c.pluginKept = IsPlugin(plugin);
  c.number = command;
  g_host.calls.push_back(c);
  // Only the version query with a buffer is served. It writes the build's version, the same one
  // LoadModule compared with MinFarVersion.
  if (command == kActlGetFarManagerVersion && param2 != nullptr) {
    *static_cast<FarVersion*>(param2) = g_host.build.version;
    return 1;
  }
  g_host.protocolErrors.push_back("AdvControl command " + std::to_string(command));
  return 0;
}

// As with FindDialog, a handle is the address of an element of settingsHandles.
SettingsHandle* FindSettings(HANDLE handle) {
  for (SettingsHandle& s : g_host.settingsHandles) {
    if (reinterpret_cast<HANDLE>(&s) == handle)
      return &s;
  }
  return nullptr;
}

// FAR's settings: a handle per plugin GUID; its writes are one transaction,
// committed to the store when the handle is freed.
INT_PTR WINAPI HostSettingsControl(HANDLE handle, int command, INT_PTR param1, void* param2) {
  if (command == kSctlCreate) {
    HostCall c("SettingsCreate");
    auto* create = static_cast<SettingsCreate*>(param2);
    // The create record must carry the plugin's own GUID; a null record counts as foreign.
    c.pluginKept = create != nullptr && create->Guid == g_host.plugin;
    c.number = param1;
    g_host.calls.push_back(c);
    if (create == nullptr || create->StructSize < sizeof *create ||
        create->StructSize > kLongestRecord || !c.pluginKept) {
      g_host.protocolErrors.push_back("SCTL_CREATE with a bad record or a foreign GUID");
      return 0;
    }
    // A non-roaming location still gets a handle, but it is a protocol error.
    if (param1 != kPslRoaming)
      g_host.protocolErrors.push_back("settings opened outside the roaming profile");
    create->Handle = reinterpret_cast<HANDLE>(&g_host.settingsHandles.emplace_back());
    return 1;
  }
  // Every command other than create needs a live handle.
  SettingsHandle* settings = FindSettings(handle);
  if (settings == nullptr || settings->freed) {
    g_host.protocolErrors.push_back("SettingsControl " + std::to_string(command) +
                                    " on a handle freed or never made");
    return 0;
  }
  // Commits the handle's writes over any stored values of the same names, then spoils every text
  // handed out. A handle that is never freed commits nothing.
  if (command == kSctlFree) {
    g_host.calls.push_back(HostCall("SettingsFree"));
    for (const auto& [name, value] : settings->written)
      g_host.store[name] = value;
    for (std::wstring& text : settings->handedOut)
      std::fill(text.begin(), text.end(), L'#');
    settings->freed = true;
    return 1;
  }
  auto* item = static_cast<SettingsItem*>(param2);
  // Only the root key (0) and named values are served.
  if (item == nullptr || item->StructSize < sizeof *item || item->StructSize > kLongestRecord ||
      item->Root != 0 || item->Name == nullptr) {
    g_host.protocolErrors.push_back("SettingsControl " + std::to_string(command) +
                                    " with a bad item record");
    return 0;
  }
  const std::wstring name = item->Name;
  // Writes go only into the handle's transaction. Another handle sees them only after this one is
  // freed.
  if (command == kSctlSet) {
    StoredSetting value;
    value.type = item->Type;
    if (item->Type == kFstQword) {
      value.number = item->Number;
    } else if (item->Type == kFstString && item->String != nullptr) {
      value.text = item->String;
    } else {
      g_host.protocolErrors.push_back("SCTL_SET of type " + std::to_string(item->Type));
      return 0;
    }
    // A second write of the same name replaces the first within the transaction.
    settings->written[name] = value;
    return 1;
  }
  if (command == kSctlGet) {
    // The handle sees its own writes over the store.
    const auto own = settings->written.find(name);
    const StoredSetting* value = nullptr;
    if (own != settings->written.end()) {
      value = &own->second;
    } else if (const auto stored = g_host.store.find(name); stored != g_host.store.end()) {
      value = &stored->second;
    }
    // A value of another type than the one asked for is answered as absent, 0, like a missing one.
    if (value == nullptr || value->type != item->Type)
      return 0;
    if (value->type == kFstQword) {
      item->Number = value->number;
    } else if (value->type == kFstString) {
      // Each get hands out a fresh copy kept until the handle is freed, so two gets of one name
      // give two different pointers.
      item->String = settings->handedOut.emplace_back(value->text).c_str();
    } else if (value->type == kFstData) {
      return 0;
    }
    return 1;
  }
  g_host.protocolErrors.push_back("SettingsControl command " + std::to_string(command));
  return 0;
}

// Copies of the matching calls, in call order.
std::vector<HostCall> CallsOf(const std::string& kind) {
  std::vector<HostCall> out;
  for (const HostCall& c : g_host.calls) {
    if (c.kind == kind)
      out.push_back(c);
  }
  return out;
}

// Boxes with at least one button (progress notes have none).
std::vector<HostCall> Boxes() {
  std::vector<HostCall> out;
  for (const HostCall& c : CallsOf("Message")) {
    if (c.buttons > 0)
      out.push_back(c);
  }
  return out;
}

// The editor holds `text`, every line wholly selected, and one line above
// and one below the block that are not.
void SelectLines(const std::vector<std::string>& text) {
  // blockStartLine 1 skips the line above. The text's lines occupy indices 1 to n, and the line
  // after the block is last, which makes it the current line.
  g_host.blockType = 1;
  g_host.blockStartLine = 1;
  g_host.lines.clear();
  g_host.lines.push_back({L"/* above the block */", -1, -1});
  for (const std::string& t : text)
    g_host.lines.push_back({Wide(t), 0, -1});
  g_host.lines.push_back({L"after the block", -1, -1});
}

// Types the user and password into their fields. The result stays kDefaultButton, closing the
// dialog as Enter would.
DialogAnswer Logon(const std::string& user, const std::string& password) {
  DialogAnswer a;
  a.texts = {{kItemUser, user}, {kItemPassword, password}};
  return a;
}

// --- The rounds ----------------------------------------------------------------------

// One call set of the client library, and what the round showed.
struct Round {
  std::string name;
  std::string library;  // the library in reach during the round
  // Passed with current to PlaceLibraries before the round's main scenarios.
  V7Library v7 = V7Library::None;
  bool current = false;
  bool currentSet = false;  // the server's log names the current calls
  // The names under which the server log records the round's logon, logoff, parse, commit and
  // cursor close.
  std::string logon, logoff, parse, commit, closeCursor;
  // Calls that start a session. The second command of KeptSessionScenario must make none of them.
  std::vector<std::string> sessionCalls;
  // The v7 logon's log entry carries user/password, the current set's the user alone; LogonDetail
  // builds the expected form.
  bool logonDetailHasPassword = false;
  std::vector<LibraryCase> libraryCases;
  // Whether FallbackScenario runs in this round.
  bool fallback = false;
  // NLS_LANG while the UTF-8 statement is explained, and whether the round
  // also has it refused for a character set that lacks its characters.
  std::string nlsLang{};
  bool refusal = false;
  // What the round showed, as texts labelled by scenario, in order. CompareRounds requires both
  // rounds to have the same list.
  std::vector<std::pair<std::string, std::string>> seen{};
};

Round* g_round = nullptr;

// Outside a round, with g_round null as in ImportScenario, nothing is recorded.
void Seen(const std::string& what, const std::string& text) {
  if (g_round != nullptr)
    g_round->seen.emplace_back(g_scenario + ": " + what, text);
}

// Needs g_round set.
std::string LogonDetail(const std::string& user, const std::string& password) {
  return g_round->logonDetailHasPassword ? user + "/" + password : user;
}

// How many environments the host made itself over the current calls.
int g_hostEnvironments = 0;

// Counts over the round's own call set, so PlayRound's check that every logged call belongs to one
// set still holds. Each count over the current calls is tallied as an environment the host made,
// for the OCIEnvCreate check.
int CountRows(const std::string& user, const std::string& password, const char* sql,
              std::string& why) {
  if (g_round->currentSet) {
    ++g_hostEnvironments;
    return CountRowsCurrent(user, password, sql, why);
  }
  return CountRowsV7((user + "/" + password).c_str(), sql, why);
}

// --- The registry ---------------------------------------------------------------

constexpr const char* kLegacyKey = "Software\\Far Manager\\Plugins\\Kestrin";

// Every value under the 1.x module's key, as "name=type:bytes" lines; empty
// when the key does not exist.
std::string LegacyKeySnapshot() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLegacyKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  // An existing key, even an empty one, gives a non-empty snapshot, so empty() means the key does
  // not exist.
  std::string out = "(key)\n";
  // Values are listed until RegEnumValueA returns anything but success, ERROR_NO_MORE_ITEMS at the
  // end included.
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    BYTE data[2048] = {};
    DWORD dataSize = sizeof data;
    // The buffers and sizes are declared inside the loop, so each call starts with fresh limits,
    // since RegEnumValueA writes back the lengths it used.
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
      break;
    // nameSize excludes the terminator, while dataSize includes any NUL stored with the value. A
    // REG_SZ therefore shows its trailing NUL.
    out += std::string(name, nameSize) + "=" + std::to_string(type) + ":" +
           std::string(reinterpret_cast<const char*>(data), dataSize) + "\n";
  }
  // Subkeys are listed by name after the values.
  char sub[256];
  for (DWORD i = 0; RegEnumKeyA(key, i, sub, sizeof sub) == ERROR_SUCCESS; ++i)
    out += std::string("(subkey) ") + sub + "\n";
  RegCloseKey(key);
  return out;
}

void PutLegacyText(HKEY key, const char* name, const std::string& value) {
  // The size includes the terminating NUL.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

void PutLegacyNumber(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// --- The module -------------------------------------------------------------------

struct LoadedModule {
  HMODULE library = nullptr;
  GetPluginInfoProc getPluginInfo = nullptr;
  OpenProc open = nullptr;
  ExitFarProc exitFar = nullptr;
  Uuid menuItem{};  // the GUID of the editor menu's item
};

// Used both to build the load path and, in UnloadModule, to check by name that no copy is still
// mapped.
const wchar_t* const kModuleFile = L"kestrin3.dll";

// Fills memory that is about to go out of scope with a pattern, in writes
// the compiler cannot leave out as dead.
void Scribble(void* memory, std::size_t size) {
  // Volatile writes keep the fill even though the memory is dead afterwards. A plugin that kept a
  // pointer into it then reads the fill instead of the services.
  auto* bytes = static_cast<volatile unsigned char*>(memory);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = 0xCD;
}

// Hands the services record over as FAR does: a local of the host's size,
// gone (here: scribbled over) once SetStartupInfoW returns, with the
// standard functions a local too.
void HandOverServices(SetStartupInfoProc setStartupInfo, const std::wstring& moduleName) {
  // A local of the call, like the record itself, so a plugin that keeps StandardFunctions' address
  // finds it scribbled over afterwards.
  unsigned char standardFunctions[512];
  std::memset(standardFunctions, 0, sizeof standardFunctions);
  StartupInfo record;
  std::memset(&record, 0, sizeof record);
  // The build's size, smaller than sizeof for an older build.
  record.StructSize = g_host.build.startupInfoSize;
  record.ModuleName = moduleName.c_str();
  record.Message = HostMessage;
  record.GetMsg = HostGetMsg;
  record.SaveScreen = HostSaveScreen;
  record.RestoreScreen = HostRestoreScreen;
  record.Viewer = HostViewer;
  record.EditorControl = HostEditorControl;
  record.StandardFunctions = standardFunctions;
  record.AdvControl = HostAdvControl;
  record.DialogInit = HostDialogInit;
  record.DialogRun = HostDialogRun;
  record.DialogFree = HostDialogFree;
  record.SendDlgMessage = HostSendDlgMessage;
  record.SettingsControl = HostSettingsControl;
  record.FreeScreen = HostFreeScreen;
  // A build that has no field past the record's size gives none.
  std::memset(reinterpret_cast<unsigned char*>(&record) + g_host.build.startupInfoSize, 0,
              sizeof record - g_host.build.startupInfoSize);
  // For an older build, the memset just above has cleared Instance and FreeScreen again, so the
  // plugin sees a record of that build's length.
  setStartupInfo(&record);
  // Scribbled right after the call: whatever the plugin needs from the record must have been
  // copied during SetStartupInfoW.
  Scribble(&record, sizeof record);
  Scribble(standardFunctions, sizeof standardFunctions);
}

// Loads kestrin3.dll as FAR 3 does: by its exports and its GlobalInfo. False
// (with the library let go) when FAR would not take it; `refusal` says why.
bool LoadModule(LoadedModule& m, std::string& refusal) {
  // Reset first, so a failed load leaves no entry points from an earlier one.
  m = {};
  const std::wstring path = Wide(g_pluginDir) + kModuleFile;
  m.library = LoadLibraryW(path.c_str());
  if (m.library == nullptr) {
    refusal = "LoadLibrary error " + std::to_string(GetLastError());
    return false;
  }
  // All five exports are looked up at once. Only these first two decide whether the DLL is taken
  // at all; the other three are tested after GlobalInfo.
  const auto getGlobalInfo = Entry<GetGlobalInfoProc>(m.library, "GetGlobalInfoW");
  const auto setStartupInfo = Entry<SetStartupInfoProc>(m.library, "SetStartupInfoW");
  m.getPluginInfo = Entry<GetPluginInfoProc>(m.library, "GetPluginInfoW");
  m.open = Entry<OpenProc>(m.library, "OpenW");
  m.exitFar = Entry<ExitFarProc>(m.library, "ExitFARW");
  // Every refusal frees the library and clears the handle, so UnloadModule skips a refused module.
  const auto refuse = [&](const std::string& why) {
    refusal = why;
    FreeLibrary(m.library);
    m.library = nullptr;
    return false;
  };
  if (getGlobalInfo == nullptr || setStartupInfo == nullptr)
    return refuse("GetGlobalInfoW or SetStartupInfoW is not exported under its name");

  // The host presets the size and zeroes the rest; a sentinel behind the
  // record shows a write past the host's size.
  struct {
    GlobalInformation info;
    unsigned char after[64];
  } global;
  // The record and the 64 bytes after it get a sentinel, then only the build's size is zeroed. A
  // write past StructSize shows in the sentinel.
  std::memset(static_cast<void*>(&global), 0xEE, sizeof global);
  std::memset(static_cast<void*>(&global.info), 0, g_host.build.globalInfoSize);
  global.info.StructSize = g_host.build.globalInfoSize;
  getGlobalInfo(&global.info);
  bool untouched = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&global);
  // Any byte past the build's size that changed means GetGlobalInfoW wrote beyond StructSize.
  for (std::size_t i = g_host.build.globalInfoSize; i < sizeof global; ++i)
    untouched = untouched && bytes[i] == 0xEE;
  Check(untouched, "GetGlobalInfoW writes nothing past the host's " +
                       std::to_string(g_host.build.globalInfoSize) + "-byte record");
  const GlobalInformation& info = global.info;
  const Uuid zero{};
  // Size, title, description and author must all be present and non-empty, and the GUID must not
  // be all zero.
  if (info.StructSize == 0 || info.Title == nullptr || info.Title[0] == L'\0' ||
      info.Description == nullptr || info.Description[0] == L'\0' || info.Author == nullptr ||
      info.Author[0] == L'\0' || info.Guid == zero)
    return refuse("GlobalInfo lacks its size, title, description, author or GUID");
  // Refused when the host's build is older than MinFarVersion. A host at build 5000 refuses a
  // plugin asking for 5001 and takes one asking for 5000.
  if (Older(g_host.build.version, info.MinFarVersion))
    return refuse("the plugin asks for FAR " + VersionText(info.MinFarVersion) + ", this is " +
                  VersionText(g_host.build.version));
  // Taken only from a GlobalInfo that passed these tests. IsPlugin compares against it from here
  // on.
  g_host.plugin = info.Guid;

  if (m.getPluginInfo == nullptr || m.open == nullptr || m.exitFar == nullptr)
    return refuse("GetPluginInfoW, OpenW or ExitFARW is not exported under its name");
  std::string error;
  // The English file is looked for in the plugin's folder. Its messages are converted once for the
  // checks that compare UTF-8 texts.
  if (!LoadLanguage(g_pluginDir, L"English", g_host.language, error))
    return refuse(error);
  g_host.messages.clear();
  for (const std::wstring& text : g_host.language.messages)
    g_host.messages.push_back(Utf8(text));
  // The services come last, after every test has passed, so a refused DLL never receives them.
  HandOverServices(setStartupInfo, path);
  return true;
}

// The GlobalInfo's MinFarVersion, asked of a fresh load.
bool AskMinFarVersion(FarVersion& version) {
  // A separate load that hands over the full record size and checks nothing, freed before
  // returning. Without the export, the version stays zero and the result is false.
  HMODULE library = LoadLibraryW((Wide(g_pluginDir) + kModuleFile).c_str());
  if (library == nullptr)
    return false;
  const auto getGlobalInfo = Entry<GetGlobalInfoProc>(library, "GetGlobalInfoW");
  GlobalInformation info;
  std::memset(&info, 0, sizeof info);
  info.StructSize = sizeof info;
  if (getGlobalInfo != nullptr)
    getGlobalInfo(&info);
  FreeLibrary(library);
  version = info.MinFarVersion;
  return getGlobalInfo != nullptr;
}

void UnloadModule(LoadedModule& m) {
  // A refused or never-loaded module has a null library and nothing to unload.
  if (m.library == nullptr)
    return;
  ExitInformation exit;
  std::memset(&exit, 0, sizeof exit);
  exit.StructSize = g_host.build.exitInfoSize;
  m.exitFar(&exit);
  FreeLibrary(m.library);
  m.library = nullptr;
  // GetModuleHandleW by name shows whether the DLL is still mapped after FreeLibrary.
  Check(GetModuleHandleW(kModuleFile) == nullptr, "kestrin3.dll is unloaded");
  Check(LoadedLibraries().empty(), "no client library is left loaded", LoadedLibraries());
}

// Whether every call that names a plugin named this one.
bool PluginKept(std::string& detail) {
  // Only the five call kinds that carry a plugin GUID are counted. At least one must occur, so a
  // command that named the plugin nowhere fails too.
  int checked = 0;
  for (const HostCall& c : g_host.calls) {
    if (c.kind != "GetMsg" && c.kind != "Message" && c.kind != "DialogInit" &&
        c.kind != "AdvControl" && c.kind != "SettingsCreate")
      continue;
    ++checked;
    if (!c.pluginKept) {
      detail = c.kind + " without the plugin's GUID";
      return false;
    }
  }
  detail = std::to_string(checked) + " calls";
  return checked > 0;
}

// Runs one explain command from the editor's plugin menu with the script set
// up, and checks what every command must leave: a null result, every
// snapshot restored, every dialog and settings handle freed, the plugin's
// GUID on every call that names it, no help topic.
void RunCommand(LoadedModule& m) {
  // Per-command state is cleared. The store, the editor's lines and the scripted answers the
  // scenario set are kept.
  g_host.calls.clear();
  g_host.protocolErrors.clear();
  g_host.dialogs.clear();
  g_host.settingsHandles.clear();
  OpenInformation open;
  std::memset(&open, 0, sizeof open);
  open.StructSize = g_host.build.openInfoSize;
  open.OpenFrom = kOpenFromEditor;
  // The menu item's GUID as MenuScenario took it; it stays zero if that scenario found no item.
  open.Guid = &m.menuItem;
  open.Data = 0;
  const HANDLE result = m.open(&open);
  Check(result == nullptr, "OpenW returns null: no panel");
  Check(g_host.liveSnapshots.empty(), "every screen snapshot is restored",
        std::to_string(g_host.liveSnapshots.size()) + " left");
  // Leftover snapshots are cleared so one command's leak does not fail the next command too.
  g_host.liveSnapshots.clear();
  bool freed = true;
  for (const HostDialog& d : g_host.dialogs)
    freed = freed && d.freed;
  for (const SettingsHandle& s : g_host.settingsHandles)
    freed = freed && s.freed;
  Check(freed, "every dialog and settings handle is freed");
  // Every Message and DialogInit of the command must have passed a null help topic.
  bool helps = true;
  for (const HostCall& c : g_host.calls) {
    if (c.kind == "Message" || c.kind == "DialogInit")
      helps = helps && c.helpIsNull;
  }
  std::string kept;
  Check(PluginKept(kept), "the plugin's GUID comes with every call that names a plugin", kept);
  Check(helps, "no help topic is passed");
  std::string errors;
  // All protocol errors of the command are joined into one check, so a single bad call fails it.
  for (const std::string& e : g_host.protocolErrors)
    errors += e + "; ";
  Check(errors.empty(), "the services are used as FAR 3 defines them", errors);
}

// Items joined with " | " in order, each passed through Shown.
std::string JoinItems(const HostCall& box) {
  std::string out;
  for (const std::string& i : box.items)
    out += (out.empty() ? "" : " | ") + Shown(i);
  return out;
}

// One line per Message call, progress notes included, with its flags and button count.
std::string MessagesShown() {
  std::string out;
  for (const HostCall& c : CallsOf("Message")) {
    out += "flags " + std::to_string(c.flags) + ", " + std::to_string(c.buttons) +
           " buttons: " + JoinItems(c) + "\n";
  }
  return out;
}

// --- FAR's settings store ------------------------------------------------------

std::string StoreShown() {
  // One line per stored value: the name, its type, then the shown text or the number.
  std::string out;
  for (const auto& [name, v] : g_host.store) {
    out += Utf8(name) + " (type " + std::to_string(v.type) + ") " +
           (v.type == kFstString ? Shown(Utf8(v.text)) : std::to_string(v.number)) + "\n";
  }
  return out;
}

// The name must be stored as a string type; a number under the same name fails.
void CheckStoredText(const std::string& name, const std::string& expected) {
  const auto at = g_host.store.find(Wide(name));
  const bool ok = at != g_host.store.end() && at->second.type == kFstString &&
                  Utf8(at->second.text) == expected;
  Check(ok, name + " committed as a text " + Shown(expected),
        at == g_host.store.end() ? "missing" : StoreShown());
}

// The name must be stored as a QWORD with exactly this value.
void CheckStoredNumber(const std::string& name, unsigned long long expected) {
  const auto at = g_host.store.find(Wide(name));
  const bool ok =
      at != g_host.store.end() && at->second.type == kFstQword && at->second.number == expected;
  Check(ok, name + " committed as a number " + std::to_string(expected),
        at == g_host.store.end() ? "missing" : StoreShown());
}

// Texts and switch states in the order CheckStore tests them.
struct ExpectedSettings {
  std::string alias, user, planTable, skipSymbols, endLineComments;
  unsigned long long buildIfNotExist, dropAfterUse, autoDisconnect;
};

// The store holds the eight settings as expected and the import's mark,
// nothing else, and no password.
void CheckStore(const ExpectedSettings& e) {
  // Nine entries, the eight settings plus ImportedFromRegistry, so any extra entry, a password
  // among them, fails this check.
  Check(g_host.store.size() == 9, "FAR's store holds the eight settings and the import's mark",
        StoreShown());
  CheckStoredText("Alias", e.alias);
  CheckStoredText("User", e.user);
  CheckStoredText("PlanTable", e.planTable);
  CheckStoredText("SkipSymbols", e.skipSymbols);
  CheckStoredText("EndLineComments", e.endLineComments);
  CheckStoredNumber("BuildIfNotExist", e.buildIfNotExist);
  CheckStoredNumber("DropAfterUse", e.dropAfterUse);
  CheckStoredNumber("AutoDisconnect", e.autoDisconnect);
  CheckStoredNumber("ImportedFromRegistry", 1);
  // Lower-cased so the password test catches the key name or value in any case.
  std::string lower = StoreShown();
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Check(!Contains(lower, "password") && !Contains(lower, "tiger"), "no password in the store");
  Seen("the settings", StoreShown());
}

// Field order follows ExpectedSettings: an empty alias, user SCOTT, build-if-missing and
// auto-disconnect on, drop-after-use off.
const ExpectedSettings kScottSettings = {"", "SCOTT", "plan_table", "\"\\;", "//,--", 1, 0, 1};

// --- The scenarios ------------------------------------------------------------------

// The host presets the record at its size and zeroes it; the menu's arrays
// are read after the call returns, and again after a command.
void MenuScenario(LoadedModule& m) {
  g_scenario = "menu";
  // Clears the calls but not protocolErrors, which this scenario reports and clears itself at the
  // end.
  g_host.calls.clear();
  struct {
    PluginInformation info;
    unsigned char after[64];
  } record;
  // The same sentinel scheme as LoadModule's GlobalInfo: sentinel over the whole record and its
  // tail, then zero up to the build's size.
  std::memset(static_cast<void*>(&record), 0xEE, sizeof record);
  std::memset(static_cast<void*>(&record.info), 0, g_host.build.pluginInfoSize);
  PluginInformation& info = record.info;
  info.StructSize = g_host.build.pluginInfoSize;
  m.getPluginInfo(&info);
  Check(info.Flags == (kPfEditor | kPfDisablePanels),
        "offered in the editor's menu only (PF_EDITOR | PF_DISABLEPANELS)",
        "flags " + std::to_string(info.Flags));
  const MenuItems menu = info.PluginMenu;
  // Needs exactly one entry with both arrays and a text before entry 0 is read.
  const bool one = menu.Count == 1 && menu.Guids != nullptr && menu.Strings != nullptr &&
                   menu.Strings[0] != nullptr;
  Check(one && Utf8(menu.Strings[0]) == Msg(kMsgTitle),
        "one menu item, titled " + Shown(Msg(kMsgTitle)),
        one ? Shown(Utf8(menu.Strings[0])) : "count " + std::to_string(menu.Count));
  const Uuid zero{};
  if (one) {
    // Kept for the OpenInformation that RunCommand hands over.
    m.menuItem = menu.Guids[0];
    Check(!(m.menuItem == zero) && !(m.menuItem == g_host.plugin),
          "the item has a GUID of its own, not the plugin's");
  }
  // The other two menus must be empty, and there must be no command prefix.
  Check(info.DiskMenu.Count == 0 && info.PluginConfig.Count == 0 && info.CommandPrefix == nullptr,
        "no disk-menu item, no configuration item, no prefix");
  bool untouched = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Any changed byte past the build's size means GetPluginInfoW wrote beyond StructSize.
  for (std::size_t i = g_host.build.pluginInfoSize; i < sizeof record; ++i)
    untouched = untouched && bytes[i] == 0xEE;
  Check(untouched, "nothing is written past the host's " +
                       std::to_string(g_host.build.pluginInfoSize) + "-byte record");
  std::string errors;
  for (const std::string& e : g_host.protocolErrors)
    errors += e + "; ";
  Check(errors.empty(), "the services are used as FAR 3 defines them", errors);
  g_host.protocolErrors.clear();
}

void NoBlockScenario(LoadedModule& m) {
  g_scenario = "no block";
  // An empty editor with no block: the command must stop at a notice.
  g_host.blockType = 0;
  g_host.blockStartLine = 0;
  g_host.lines.clear();
  // The registry is snapshotted before the command and compared after it.
  const std::string registry = LegacyKeySnapshot();
  RunCommand(m);
  const auto boxes = CallsOf("Message");
  // The notice's six items: the title, the message between two empty lines, a one-byte item and
  // the OK text.
  const std::vector<std::string> expected = {Msg(kMsgTitle), "",         Msg(kMsgNoBlock), "",
                                             "\x01",         Msg(kMsgOk)};
  Check(boxes.size() == 1 && boxes[0].flags == kFmsgWarning && boxes[0].buttons == 1 &&
            boxes[0].items == expected,
        "one warning notice saying " + Shown(Msg(kMsgNoBlock)),
        boxes.empty() ? "no box" : MessagesShown());
  Check(CallsOf("DialogInit").empty() && CallsOf("SaveScreen").empty() && CallsOf("Viewer").empty(),
        "no dialog, no snapshot, no viewer");
  Check(LegacyKeySnapshot() == registry, "nothing is written to the registry");
  Seen("the boxes", MessagesShown());
}

// The logon box: the header names the user, the second line says why and
// holds each of `named` exactly once and none of `unnamed`.
void CheckLogonBox(const std::string& user, const std::vector<std::string>& named,
                   const std::vector<std::string>& unnamed = {}) {
  // Only boxes with buttons count, so progress notes shown before the error do not.
  const auto boxes = Boxes();
  if (!Check(boxes.size() == 1, "one error box", std::to_string(boxes.size()) + " boxes"))
    return;
  const HostCall& box = boxes[0];
  // Seven items: title, empty, header, error line, empty, the one-byte item and OK; the flags must
  // be exactly warning plus left align.
  const bool shape = box.flags == (kFmsgWarning | kFmsgLeftAlign) && box.buttons == 1 &&
                     box.items.size() == 7 && box.items[0] == Msg(kMsgTitle) &&
                     box.items[1].empty() && box.items[4].empty() && box.items[5] == "\x01" &&
                     box.items[6] == Msg(kMsgOk);
  Check(shape, "the error box has its shape (warning, flush left, one OK button)",
        "flags " + std::to_string(box.flags) + ": " + JoinItems(box));
  // Items 2 and 3 are read only when the box has at least four items, even though the shape check
  // may already have failed.
  if (box.items.size() < 4)
    return;
  Check(box.items[2] == Msg(kMsgLogonErrorHeader) + user,
        "the header names the user: " + Shown(Msg(kMsgLogonErrorHeader) + user),
        Shown(box.items[2]));
  const std::string& line = box.items[3];
  // Each named part must occur exactly once, so a repeated library name fails too.
  for (const std::string& part : named)
    Check(Occurrences(line, part) == 1, "the error line holds " + Shown(part) + " once",
          Shown(line));
  for (const std::string& part : unnamed)
    Check(!Contains(line, part), "the error line does not hold " + Shown(part), Shown(line));
}

void LibraryScenario(LoadedModule& m, const LibraryCase& c) {
  g_scenario = c.scenario;
  // If the libraries cannot be put in place, the scenario does nothing more.
  if (!PlaceLibraries(c.v7, c.current))
    return;
  // An empty api removes the variable. It is removed again right after the command, so later
  // scenarios never see it.
  SetEnvironmentVariableA(kApiVariable, c.api.empty() ? nullptr : c.api.c_str());
  SelectLines({"select ename from emp"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  SetEnvironmentVariableA(kApiVariable, nullptr);
  CheckLogonBox("SCOTT", c.named, c.unnamed);
  Check(CallsOf("DialogInit").size() == 1 && CallsOf("Viewer").empty(),
        "the dialog was shown once, the viewer not at all");
  Check(LoadedLibraries().empty(), "the module let go of every library it tried",
        LoadedLibraries());
}

void FallbackScenario(LoadedModule& m) {
  g_scenario = "fallback from an incomplete OCIW32.dll";
  if (!PlaceLibraries(V7Library::Incomplete, true))
    return;
  // The server log's length now marks where this scenario's calls begin.
  const std::size_t logStart = SimLogSize();
  SelectLines({"select * from dept"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  Check(Boxes().empty(), "no box with buttons", MessagesShown());
  Check(CallsOf("Viewer").size() == 1, "the report is shown");
  Check(LoadedLibraries() == "oci.dll",
        "oci.dll serves the module, the incomplete OCIW32.dll is let go", LoadedLibraries());
  // The log is kept while the call found in it is looked at.
  const auto log = SimCallsSince(logStart);
  const auto* logon = FindSimCall(log, "OCILogon", "SCOTT");
  // Field 2 of a log entry is the call's result, and "0" is how a successful logon reads there.
  Check(logon != nullptr && (*logon)[2] == "0", "the server saw SCOTT log on with OCILogon");
}

void LogonErrorScenario(LoadedModule& m) {
  g_scenario = "logon error";
  const std::size_t logStart = SimLogSize();
  SelectLines({"select ename from emp"});
  g_host.dialogAnswers = {Logon("SCOTT", "wrong")};
  RunCommand(m);
  // The header names SCOTT, and the error line must hold the server's error code exactly once.
  CheckLogonBox("SCOTT", {"ORA-01017"});
  Check(CallsOf("Viewer").empty(), "no viewer");
  const auto log = SimCallsSince(logStart);
  const std::string detail = LogonDetail("SCOTT", "wrong");
  const auto* logon = FindSimCall(log, g_round->logon, detail);
  Check(logon != nullptr && (*logon)[2] != "0",
        "the server saw the failed " + g_round->logon + " as " + Shown(detail));
  // No statement was parsed, so the command stopped at the failed logon.
  Check(CountSimCalls(log, g_round->parse) == 0, "no statement reached the server");
  Seen("the boxes", MessagesShown());
}

// The report's text: without the UTF-8 byte order mark, if it has one.
std::string ReportText(const HostCall& view) {
  // The mark is stripped only when present.
  return view.content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? view.content.substr(3) : view.content;
}

// Checks a report as the viewer received it: UTF-8, CR LF line ends only,
// `head` (the captured statement, line by line, and an empty line) on top,
// then the plan.
void CheckReport(const HostCall& view, const std::string& head) {
  // GetTempPathA returns the length without the terminator, so the resize trims the string to the
  // path, which ends in a backslash.
  std::string tempDir(MAX_PATH + 1, '\0');
  tempDir.resize(GetTempPathA(MAX_PATH + 1, tempDir.data()));
  const std::string reportDir = tempDir + "VerUdor\\";
  Check(StartsWithNoCase(view.path, reportDir), "the report lies in " + Shown(reportDir),
        Shown(view.path));
  Check(view.title == view.path, "the viewer's title is the report's path");
  Check(view.flags == (kVfNonModal | kVfDeleteOnClose) && (view.flags & kVfImmediateReturn) == 0,
        "the viewer is non-modal and deletes the file and its folder on close",
        "flags " + std::to_string(view.flags));
  Check(view.x1 == 0 && view.y1 == 0 && view.x2 == -1 && view.y2 == -1,
        "the viewer takes the whole screen");
  // Either the viewer is told the UTF-8 code page or the file carries the UTF-8 mark; either one
  // counts.
  Check(view.codePage == kCodePageUtf8 || view.content.compare(0, 3, "\xEF\xBB\xBF") == 0,
        "the report is shown as UTF-8", "code page " + std::to_string(view.codePage));
  const std::string text = ReportText(view);
  // The checks after this one need a non-empty report.
  if (!Check(view.fileExisted && !text.empty(), "the report exists and is not empty"))
    return;
  Check(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0) > 0,
        "the report is valid UTF-8");
  // A lone LF or a lone CR anywhere fails: each LF must follow a CR, and each CR must precede an
  // LF.
  bool crlf = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      crlf = false;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
      crlf = false;
  }
  Check(crlf, "every line of the report ends in CR LF");
  Check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0,
        "the report's last line is ended");
  Check(text.compare(0, head.size(), head) == 0,
        "the report starts with the captured statement and an empty line: " + Shown(head),
        Shown(text.substr(0, head.size())));
  // The first empty line is the one after the statement, and the plan's root must come after it.
  const std::size_t gap = text.find("\r\n\r\n");
  Check(gap != std::string::npos && Contains(text.substr(gap), "SELECT STATEMENT"),
        "an empty line, then the plan from its SELECT STATEMENT root", Shown(text));
  // Checked after the viewer returned, so delete-on-close has already run.
  Check(!FileExists(view.path), "the viewer's delete-on-close removed the report");
}

void FullCommandScenario(LoadedModule& m) {
  g_scenario = "full default command";
  const std::size_t logStart = SimLogSize();
  // The expected head below shows what the capture keeps of these lines: the quotes' contents,
  // without the // and -- comments and without the final semicolon.
  SelectLines({"  \"select e.ename, d.dname \"  // who works where", "  \"from emp e, dept d \"",
               "  \"where e.deptno = d.deptno;\" -- the join"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  const auto dialogs = CallsOf("DialogInit");
  Check(dialogs.size() == 1 && dialogs[0].items.size() == kDialogItems && dialogs[0].x1 == -1 &&
            dialogs[0].y1 == -1 && dialogs[0].x2 == 75 && dialogs[0].y2 == 19,
        "the dialog: 21 items, centred, 75 by 19");
  if (!dialogs.empty() && dialogs[0].items.size() == kDialogItems) {
    // The first item with DIF_FOCUS gets the cursor; Enter closes with the
    // DIF_DEFAULTBUTTON item.
    int focus = -1;
    int defaults = 0;
    int defaultAt = -1;
    for (int i = 0; i < kDialogItems; ++i) {
      const unsigned long long flags = dialogs[0].itemFlags[static_cast<std::size_t>(i)];
      if (focus < 0 && (flags & kDifFocus))
        focus = i;
      if (flags & kDifDefaultButton) {
        ++defaults;
        defaultAt = i;
      }
    }
    Check(focus == kItemAlias, "the cursor starts in the empty alias field",
          "item " + std::to_string(focus));
    Check(defaults == 1 && defaultAt == kDefaultButton,
          "one default button, item " + std::to_string(kDefaultButton),
          std::to_string(defaults) + " default buttons");
  }
  Check(CallsOf("DialogFree").size() == 1, "the dialog is freed once");
  Check(Boxes().empty(), "no box with buttons", MessagesShown());
  bool connecting = false;
  bool explaining = false;
  // A note is a box without buttons and with four items, the third being its text.
  for (const HostCall& c : CallsOf("Message")) {
    connecting =
        connecting || (c.buttons == 0 && c.items.size() == 4 && c.items[2] == Msg(kMsgConnecting));
    explaining =
        explaining || (c.buttons == 0 && c.items.size() == 4 && c.items[2] == Msg(kMsgExplaining));
  }
  Check(connecting && explaining, "the connecting and explaining notes were shown");
  Seen("the boxes and notes", MessagesShown());
  const auto views = CallsOf("Viewer");
  if (Check(views.size() == 1, "the viewer is opened once")) {
    CheckReport(
        views[0],
        "select e.ename, d.dname  \r\n from emp e, dept d \r\n where e.deptno = d.deptno\r\n\r\n");
    Check(Contains(ReportText(views[0]), Msg(kMsgTableWord) + " SCOTT.EMP: "),
          "the index report lists SCOTT.EMP");
    Check(Contains(ReportText(views[0]), "PK_EMP: EMPNO"),
          "the index report lists PK_EMP on EMPNO");
    Check(views[0].folderRemoved, "closing the viewer took the emptied report folder with it");
    Seen("the report", views[0].content);
  }
  Check(LoadedLibraries() == g_round->library, "the module bound " + g_round->library + " alone",
        LoadedLibraries());

  const auto log = SimCallsSince(logStart);
  // Both positions start at log.size(), which means not found.
  std::size_t deleteAt = log.size();
  std::size_t explainAt = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].size() < 2 || log[i][0] != g_round->parse)
      continue;
    if (StartsWithNoCase(log[i][1], "explain plan"))
      explainAt = i;
    // A delete counts only after an explain was seen, so a cleanup before the statement cannot
    // satisfy the check.
    if (StartsWithNoCase(log[i][1], "delete from plan_table where statement_id") && i > explainAt)
      deleteAt = i;
  }
  Check(explainAt < log.size(), "the statement was explained on the server");
  Check(deleteAt < log.size(), "its plan rows were deleted afterwards");
  const std::string detail = LogonDetail("SCOTT", "tiger");
  const auto* logon = FindSimCall(log, g_round->logon, detail);
  // Exactly one logon and one logoff: the auto-disconnect ends the session within the command.
  Check(logon != nullptr && (*logon)[2] == "0" && CountSimCalls(log, g_round->logon) == 1 &&
            CountSimCalls(log, g_round->logoff) == 1,
        g_round->logon + " as " + Shown(detail) + ", and " + g_round->logoff +
            " at the end (auto-disconnect)");
  // The logoff must lie in the log after the point recorded when the viewer closed.
  if (views.size() == 1)
    Check(views[0].simLogAtClose >= logStart &&
              CountSimCalls(SimCallsSince(views[0].simLogAtClose), g_round->logoff) == 1,
          "the auto-disconnect ran after the viewer was closed");
  std::string why;
  // The host's own query over the round's call set. A negative count means it failed, and why
  // tells how.
  const int rows = CountRows("SCOTT", "tiger", "select statement_id from plan_table", why);
  Check(rows == 0, "the plan table holds no rows afterwards",
        rows < 0 ? why : std::to_string(rows) + " rows");
  CheckStore(kScottSettings);
}

// A column block whose columns lie past the ends of its lines: each line
// gives what it has of the block, a line too short gives nothing.
void ColumnBlockScenario(LoadedModule& m) {
  g_scenario = "column block past the lines' ends";
  const std::size_t logStart = SimLogSize();
  // A column block, unlike SelectLines' block of whole lines.
  g_host.blockType = 2;
  g_host.blockStartLine = 1;
  // Every selection runs from column 2 to 60, past each line's end. "  select ename" gives "select
  // ename", and the empty line gives nothing of the block.
  g_host.lines = {{L"int x; // above", -1, -1},     {L"  select ename", 2, 60},
                  {L"  from emp", 2, 60},           {L"", 2, 60},
                  {L"  where empno = 7839", 2, 60}, {L"return;", -1, -1}};
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  Check(Boxes().empty(), "no box with buttons", MessagesShown());
  const auto views = CallsOf("Viewer");
  if (Check(views.size() == 1, "the report is shown")) {
    // Each line as captured: its part of the block and the blank that joins
    // it to the next.
    CheckReport(views[0], "select ename \r\nfrom emp \r\n \r\nwhere empno = 7839\r\n\r\n");
    Seen("the report", views[0].content);
  }
  const auto log = SimCallsSince(logStart);
  bool sent = false;
  // The sent text joins the lines with one blank each, so the empty line leaves two blanks between
  // "from emp" and "where".
  for (const auto& fields : log)
    sent = sent || (fields.size() == 3 && fields[0] == g_round->parse &&
                    StartsWithNoCase(fields[1], "explain plan") &&
                    EndsWith(fields[1], " for select ename from emp  where empno = 7839"));
  Check(sent, "the server explained the block's text, cut at each line's end");
}

// Oracle's client character set for the round's text, as the client reads
// it from the environment; empty removes it.
void SetNlsLang(const std::string& value) {
  // Set in both the CRT's environment and the process's, so readers of either copy agree. An empty
  // value removes it from both.
  const std::string setting = "NLS_LANG=" + value;
  _putenv(setting.c_str());
  SetEnvironmentVariableA("NLS_LANG", value.empty() ? nullptr : value.c_str());
}

// 'Ёлка café': Cyrillic and accented characters in a literal, in UTF-8.
const std::string kUnicodeLiteral = "'\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 caf\xC3\xA9'";
const std::string kUnicodeStatement = "select ename from emp where ename = " + kUnicodeLiteral;

// A UTF-8 file whose statement holds Cyrillic and accented characters in a
// literal: the server receives it byte for byte, in AL32UTF8, whatever
// NLS_LANG says over the current calls.
void UnicodeScenario(LoadedModule& m) {
  g_scenario = "Cyrillic and accented literal";
  const std::size_t logStart = SimLogSize();
  // Set for the command only and removed right after it, so later scenarios run without it.
  SetNlsLang(g_round->nlsLang);
  SelectLines({kUnicodeStatement});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  SetNlsLang("");
  Check(Boxes().empty(), "no box with buttons, NLS_LANG " + g_round->nlsLang, MessagesShown());
  const auto views = CallsOf("Viewer");
  if (Check(views.size() == 1, "the report is shown")) {
    CheckReport(views[0], kUnicodeStatement + "\r\n\r\n");
    Seen("the report", ReportText(views[0]).substr(0, kUnicodeStatement.size()));
  }
  const auto log = SimCallsSince(logStart);
  bool received = false;
  // The explain of this statement must end the text and succeed, with result "0".
  for (const auto& fields : log)
    received = received || (fields.size() == 3 && fields[0] == g_round->parse &&
                            StartsWithNoCase(fields[1], "explain plan") &&
                            EndsWith(fields[1], " for " + kUnicodeStatement) && fields[2] == "0");
  Check(received, "the server received the statement byte for byte in UTF-8");
}

// Over the version-7 calls with NLS_LANG unset (US7ASCII) the statement
// cannot be carried: it is refused, and nothing of it is sent.
void UnicodeRefusalScenario(LoadedModule& m) {
  g_scenario = "Cyrillic and accented literal, NLS_LANG unset";
  const std::size_t logStart = SimLogSize();
  // Unset for the command; in the v7 round this is what makes the statement impossible to carry.
  SetNlsLang("");
  SelectLines({kUnicodeStatement});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  const auto boxes = Boxes();
  Check(boxes.size() == 1 && boxes[0].items.size() >= 4 &&
            boxes[0].items[3] == Msg(kMsgTextNotInCharacterSet) + " (US7ASCII)",
        "a box says the client's character set lacks a character: " +
            Shown(Msg(kMsgTextNotInCharacterSet) + " (US7ASCII)"),
        MessagesShown());
  Check(CallsOf("Viewer").empty(), "no report");
  bool sent = false;
  // Any log entry whose text holds "caf", part of the literal, counts as the statement having been
  // sent.
  for (const auto& fields : SimCallsSince(logStart))
    sent = sent || (fields.size() == 3 && Contains(fields[1], "caf"));
  Check(!sent, "nothing of the statement reached the server");
}

// An alias longer than the field takes: the edit line holds no more than its
// limit, the module refuses it, and with the alias emptied the command runs.
void LongAliasScenario(LoadedModule& m) {
  g_scenario = "600-character alias";
  const std::size_t logStart = SimLogSize();
  SelectLines({"select * from emp"});
  DialogAnswer typed = Logon("SCOTT", "tiger");
  // The first showing types user, password and a 600-character alias; the second showing empties
  // the alias.
  typed.texts.emplace_back(kItemAlias, std::string(600, 'a'));
  DialogAnswer shortened;
  shortened.texts = {{kItemAlias, ""}};
  g_host.dialogAnswers = {typed, shortened};
  RunCommand(m);
  const auto boxes = Boxes();
  const std::vector<std::string> refusal = {Msg(kMsgTitle), "",         Msg(kMsgBadUser), "",
                                            "\x01",         Msg(kMsgOk)};
  Check(boxes.size() == 1 && boxes[0].flags == kFmsgWarning && boxes[0].items == refusal,
        "the input is refused with " + Shown(Msg(kMsgBadUser)), MessagesShown());
  const auto dialogs = CallsOf("DialogInit");
  if (Check(dialogs.size() == 2 && dialogs[1].items.size() == kDialogItems,
            "the dialog comes back")) {
    // The second showing's initial texts are what the module put back into the fields after its
    // refusal.
    const std::string alias = dialogs[1].items[kItemAlias];
    // At least 500 characters and nothing but 'a': what the field's limit let through.
    Check(alias.size() >= 500 && alias.find_first_not_of('a') == std::string::npos,
          "with the alias as far as the field took it", std::to_string(alias.size()) + " bytes");
  }
  const auto views = CallsOf("Viewer");
  Check(views.size() == 1 && views[0].fileExisted, "then the command runs to its report");
  const auto log = SimCallsSince(logStart);
  // The single logon must match the plain user and password detail, with no alias in it.
  Check(CountSimCalls(log, g_round->logon) == 1 &&
            FindSimCall(log, g_round->logon, LogonDetail("SCOTT", "tiger")) != nullptr,
        "one logon, without the alias");
  Seen("the boxes", MessagesShown());
}

// True when the log holds no call of any of the names; an empty list gives true.
bool NoneOf(const SimLog& log, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (CountSimCalls(log, name) != 0)
      return false;
  }
  return true;
}

void KeptSessionScenario(LoadedModule& m) {
  g_scenario = "auto-disconnect off";
  const Round& r = *g_round;
  SelectLines({"select * from dept"});
  DialogAnswer keep = Logon("SCOTT", "tiger");
  // Both commands clear the auto-disconnect check box, so the setting stored after them is 0.
  keep.checks = {{kItemAutoDisconnect, 0}};

  std::size_t logStart = SimLogSize();
  g_host.dialogAnswers = {keep};
  RunCommand(m);
  auto log = SimCallsSince(logStart);
  auto views = CallsOf("Viewer");
  if (Check(views.size() == 1, "the first command's report is shown"))
    Seen("the first report", views[0].content);
  Check(CountSimCalls(log, r.logon) == 1 && CountSimCalls(log, r.logoff) == 0,
        "the first command logs on and stays logged on");

  // The second command's window of the log begins here.
  logStart = SimLogSize();
  g_host.dialogAnswers = {keep};
  RunCommand(m);
  log = SimCallsSince(logStart);
  views = CallsOf("Viewer");
  if (Check(views.size() == 1, "the second command's report is shown")) {
    Check(views[0].fileExisted && Contains(views[0].content, "SELECT STATEMENT"),
          "the report folder the viewer removed was made again for it");
    Seen("the second report", views[0].content);
  }
  // The session-starting calls plus the logoff; none may appear in the second command.
  std::vector<std::string> starts = r.sessionCalls;
  starts.push_back(r.logoff);
  Check(NoneOf(log, starts), "the second command uses the held session");
  Check(CountSimCalls(log, r.parse) > 0, "the second command ran its statements");
  Seen("the boxes and notes", MessagesShown());
  ExpectedSettings kept = kScottSettings;
  kept.autoDisconnect = 0;
  CheckStore(kept);

  logStart = SimLogSize();
  // ExitFARW is called directly here, with the module still loaded. UnloadModule calls it once
  // more when PlayRound ends the first load.
  ExitInformation exit;
  std::memset(&exit, 0, sizeof exit);
  exit.StructSize = g_host.build.exitInfoSize;
  m.exitFar(&exit);
  log = SimCallsSince(logStart);
  Check(CountSimCalls(log, r.closeCursor) == 1 && CountSimCalls(log, r.logoff) == 1,
        "ExitFARW ends the statement (" + r.closeCursor + ") and logs off the held session (" +
            r.logoff + ")");
  Check(LoadedLibraries().empty(), "ExitFARW lets go of " + r.library, LoadedLibraries());
}

// A new load reads back what the last one committed.
void ReadBackScenario(LoadedModule& m) {
  g_scenario = "settings read back";
  SelectLines({"select * from emp"});
  // Cancelling shows the dialog with what the new load read from the store, and ends the command
  // there.
  DialogAnswer cancel;
  cancel.result = -1;
  g_host.dialogAnswers = {cancel};
  RunCommand(m);
  const auto dialogs = CallsOf("DialogInit");
  if (!Check(dialogs.size() == 1 && dialogs[0].items.size() == kDialogItems,
             "the dialog is shown with its 21 items"))
    return;
  const auto& items = dialogs[0].items;
  const auto& selected = dialogs[0].selected;
  Check(items[kItemUser] == "SCOTT", "the user comes from FAR's store", Shown(items[kItemUser]));
  Check(items[kItemAlias].empty(), "the alias comes from FAR's store", Shown(items[kItemAlias]));
  Check(items[kItemPlanTable] == "plan_table", "the plan table comes from FAR's store",
        Shown(items[kItemPlanTable]));
  Check(items[kItemSkipSymbols] == "\"\\;" && items[kItemEndLineComments] == "//,--",
        "skip symbols and comment markers come from FAR's store");
  // Index the selected states by item, as DialogInit recorded them.
  Check(selected[kItemAutoDisconnect] == 0, "auto-disconnect is off as stored");
  Check(selected[kItemBuildIfNotExist] != 0 && selected[kItemDropAfterUse] == 0,
        "build-if-missing on, drop-after-use off, as stored");
  Check(items[kItemPassword].empty(), "the password is not remembered by a new load");
  Check(CallsOf("SaveScreen").empty() && CallsOf("Message").empty(),
        "a cancelled dialog ends the command quietly");
  std::string shown;
  for (int i = 0; i < kDialogItems; ++i)
    shown += std::to_string(selected[static_cast<std::size_t>(i)]) + " " +
             Shown(items[static_cast<std::size_t>(i)]) + "\n";
  Seen("the dialog's items", shown);
}

void PlayRound(Round& round) {
  // Each round starts with no legacy key and an empty store, so the settings it checks are its
  // own.
  g_round = &round;
  g_roundName = round.name;
  g_scenario = "start";
  RegDeleteTreeA(HKEY_CURRENT_USER, kLegacyKey);
  g_host.store.clear();
  g_hostEnvironments = 0;
  // The start of the round's part of the server log, checked at the end.
  const std::size_t logStart = SimLogSize();

  LoadedModule module;
  std::string refusal;
  g_scenario = "first load";
  // The first load's scenarios need the module taken. The second load is tried even when the first
  // failed.
  if (Check(LoadModule(module, refusal), "FAR 3 takes kestrin3.dll", refusal)) {
    MenuScenario(module);
    NoBlockScenario(module);
    for (const LibraryCase& c : round.libraryCases)
      LibraryScenario(module, c);
    g_scenario = "the round's library";
    // The library cases above each place their own libraries, so the round's own are placed again
    // here.
    if (PlaceLibraries(round.v7, round.current)) {
      LogonErrorScenario(module);
      FullCommandScenario(module);
      ColumnBlockScenario(module);
      LongAliasScenario(module);
      UnicodeScenario(module);
      if (round.refusal)
        UnicodeRefusalScenario(module);
      KeptSessionScenario(module);
      if (round.fallback)
        FallbackScenario(module);
    }
    g_scenario = "first load";
    UnloadModule(module);
  }
  g_scenario = "second load";
  // A fresh load in the same process must read back what the first load committed to the store.
  if (Check(LoadModule(module, refusal), "FAR 3 takes kestrin3.dll", refusal)) {
    ReadBackScenario(module);
    g_scenario = "second load";
    UnloadModule(module);
  }
  g_scenario = "the registry";
  Check(LegacyKeySnapshot().empty(), "the 1.x module's registry key was never made");

  g_scenario = "the server's log";
  const auto log = SimCallsSince(logStart);
  std::string strays;
  // A log entry belongs to the current set exactly when its name starts with "OCI". A round of
  // either set must show none of the other.
  for (const auto& fields : log) {
    if ((fields[0].rfind("OCI", 0) == 0) != round.currentSet)
      strays += fields[0] + " ";
  }
  Check(!log.empty() && strays.empty(),
        std::string("every call the server saw is of the ") +
            (round.currentSet ? "current" : "version-7") + " set",
        strays);
  // The host's own queries make theirs with OCIEnvCreate.
  if (round.currentSet)
    Check(CountSimCalls(log, "OCIEnvNlsCreate") > 0 &&
              CountSimCalls(log, "OCIEnvCreate") == g_hostEnvironments,
          "every environment the module made has a character set of its own (OCIEnvNlsCreate)",
          std::to_string(CountSimCalls(log, "OCIEnvCreate")) + " OCIEnvCreate");
}

void CompareRounds(const Round& a, const Round& b) {
  // Cleared so that Seen and the check labels lie outside both rounds.
  g_roundName.clear();
  g_round = nullptr;
  g_scenario = a.name + " and " + b.name + " compared";
  Check(a.seen.size() == b.seen.size(), "as many things shown and stored in each round",
        std::to_string(a.seen.size()) + " against " + std::to_string(b.seen.size()));
  // Compared pair by pair up to the shorter list. A differing label is reported before any
  // difference in the text.
  for (std::size_t i = 0; i < a.seen.size() && i < b.seen.size(); ++i) {
    const auto& [what, text] = a.seen[i];
    Check(b.seen[i].first == what && b.seen[i].second == text, "the same " + what,
          b.seen[i].first != what ? "against " + b.seen[i].first
                                  : Difference(text, b.seen[i].second));
  }
}

// The 1.x module's values in the registry are taken into FAR's store on the
// first command, once; the registry is only read.
void ImportScenario() {
  g_scenario = "settings imported from the registry";
  // Starts from no key and an empty store, so the import has something to take and somewhere to
  // put it.
  RegDeleteTreeA(HKEY_CURRENT_USER, kLegacyKey);
  g_host.store.clear();
  HKEY key = nullptr;
  if (!Check(RegCreateKeyExA(HKEY_CURRENT_USER, kLegacyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                             nullptr) == ERROR_SUCCESS,
             "the 1.x module's values are put in the registry"))
    return;
  PutLegacyText(key, "Alias", "prod");
  PutLegacyText(key, "User", "HR");
  PutLegacyText(key, "PlanTable", "my_plan");
  PutLegacyText(key, "SkipSymbols", "\";");
  PutLegacyText(key, "EndLineComments", "--");
  PutLegacyNumber(key, "BuildIfNotExist", 0);
  PutLegacyNumber(key, "DropAfterUse", 1);
  PutLegacyNumber(key, "AutoDisconnect", 0);
  // A password in the legacy key, which the import must not take.
  PutLegacyText(key, "Password", "secret");
  RegCloseKey(key);
  // Snapshotted before the load, to show afterwards that the key was only read.
  const std::string before = LegacyKeySnapshot();

  LoadedModule module;
  std::string refusal;
  if (!Check(LoadModule(module, refusal), "FAR 3 takes kestrin3.dll", refusal))
    return;
  // Loading alone imports nothing; the store fills only on the first command.
  Check(g_host.store.empty(), "the store is empty before the first command");
  SelectLines({"select * from emp"});
  DialogAnswer cancel;
  cancel.result = -1;
  g_host.dialogAnswers = {cancel};
  RunCommand(module);
  const auto dialogs = CallsOf("DialogInit");
  if (Check(dialogs.size() == 1 && dialogs[0].items.size() == kDialogItems,
            "the dialog is shown")) {
    const auto& items = dialogs[0].items;
    const auto& selected = dialogs[0].selected;
    Check(items[kItemAlias] == "prod" && items[kItemUser] == "HR" &&
              items[kItemPlanTable] == "my_plan" && items[kItemSkipSymbols] == "\";" &&
              items[kItemEndLineComments] == "--",
          "the dialog shows the imported texts");
    Check(selected[kItemBuildIfNotExist] == 0 && selected[kItemDropAfterUse] != 0 &&
              selected[kItemAutoDisconnect] == 0,
          "the dialog shows the imported switches");
    Check(items[kItemPassword].empty(), "no password is taken from the registry");
  }
  // Cleared so CheckStore's Seen records nothing outside a round.
  g_round = nullptr;
  CheckStore({"prod", "HR", "my_plan", "\";", "--", 0, 1, 0});
  Check(LegacyKeySnapshot() == before, "the registry is as it was: only read");
  UnloadModule(module);

  // A later load with other values in the registry keeps the store's.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLegacyKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    // Changed after the import, to show that a later load does not import again.
    PutLegacyText(key, "User", "OTHER");
    RegCloseKey(key);
  }
  if (!Check(LoadModule(module, refusal), "FAR 3 takes kestrin3.dll again", refusal))
    return;
  g_host.dialogAnswers = {cancel};
  RunCommand(module);
  const auto again = CallsOf("DialogInit");
  // The user stays the store's "HR" rather than the registry's new value.
  Check(again.size() == 1 && again[0].items.size() == kDialogItems &&
            again[0].items[kItemUser] == "HR",
        "the import is not repeated: the user stays the store's");
  UnloadModule(module);
  // The key is removed so the rest of the run starts without it.
  RegDeleteTreeA(HKEY_CURRENT_USER, kLegacyKey);
}

// A FAR of the oldest build the module asks for takes it and runs a command
// with its shorter records; one a build older refuses it.
void OldestBuildScenario() {
  g_scenario = "the oldest FAR the module asks for";
  // Zeroed, so a failed query leaves a version the checks below reject.
  FarVersion oldest{};
  if (!Check(AskMinFarVersion(oldest), "the module names the oldest FAR it runs on"))
    return;
  Check(oldest.Major == 3 && Older(oldest, kBuild6730.version),
        "it asks for FAR 3, older than this build: " + VersionText(oldest));
  FarVersion older = oldest;
  // One step older: the revision goes down when it has one, otherwise the build goes down with
  // revision 0. 3.0.2927.0 gives 3.0.2926.0.
  if (older.Revision > 0) {
    --older.Revision;
  } else if (older.Build > 0) {
    --older.Build;
    older.Revision = 0;
  }
  // The older build's record sizes, which must not matter, since the refusal comes before any
  // record but GlobalInfo is used.
  g_host.build = OlderBuild(older);
  LoadedModule module;
  std::string refusal;
  const bool taken = LoadModule(module, refusal);
  // The refusal must be the version one, whose text begins "the plugin asks for FAR".
  Check(!taken && Contains(refusal, "asks for FAR"),
        "a FAR one build older (" + VersionText(older) + ") refuses it", refusal);
  if (taken)
    UnloadModule(module);

  // The oldest build itself must take the module with its shorter records.
  g_host.build = OlderBuild(oldest);
  // Emptied so the command starts from no stored settings.
  g_host.store.clear();
  if (!Check(LoadModule(module, refusal),
             "FAR " + VersionText(oldest) + " takes it, with the records of its build", refusal)) {
    // Every exit from this scenario puts the current build back.
    g_host.build = kBuild6730;
    return;
  }
  MenuScenario(module);
  g_scenario = "the oldest FAR the module asks for";
  // No version-7 library, only the current one.
  if (PlaceLibraries(V7Library::None, true)) {
    SelectLines({"select ename from emp where empno = 7839"});
    g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
    RunCommand(module);
    Check(Boxes().empty(), "no box with buttons", MessagesShown());
    const auto views = CallsOf("Viewer");
    if (Check(views.size() == 1, "the report is shown"))
      CheckReport(views[0], "select ename from emp where empno = 7839\r\n\r\n");
  }
  UnloadModule(module);
  // The current build again for anything that follows.
  g_host.build = kBuild6730;
}

// Both language files are FAR 3's: UTF-8 with a byte order mark, headed by
// their language, with as many messages as the module asks for.
void LanguageScenario() {
  g_scenario = "language files";
  const struct {
    const wchar_t* file;
    const wchar_t* name;
    const wchar_t* description;
  } files[] = {{L"kestrin_eng.lng", L"English", L"English"},
               {L"kestrin_rus.lng", L"Russian", L"\x0420\x0443\x0441\x0441\x043a\x0438\x0439"}};
  for (const auto& f : files) {
    LanguageFile file;
    const bool read = ReadLanguage(Wide(g_pluginDir) + f.file, file);
    // Needs the mark, the name and description of the .Language= line, and exactly kMessagesNeeded
    // messages.
    Check(read && file.utf8Bom && file.name == f.name && file.description == f.description &&
              file.messages.size() == kMessagesNeeded,
          Utf8(f.file) + ": UTF-8 with a byte order mark, .Language=" + Utf8(f.name) + "," +
              Utf8(f.description) + ", " + std::to_string(kMessagesNeeded) + " messages",
          Utf8(file.name) + "," + Utf8(file.description) + ", " +
              std::to_string(file.messages.size()) + " messages");
  }
}

}  // namespace

int main() {
  g_hostDir = HostDir();
  // The plugin's folder ends in a backslash, as LoadLanguage and the load path need.
  g_pluginDir = g_hostDir + "Kestrin\\";
  g_scenario = "setup";
  StartSimLog(g_hostDir + "sim-calls.log");
  // The API-choice variable and NLS_LANG start unset, so no scenario inherits them.
  SetEnvironmentVariableA(kApiVariable, nullptr);
  SetNlsLang("");
  std::printf("host: FAR 3 native, %d-bit, folder %s\n", static_cast<int>(sizeof(void*) * 8),
              g_hostDir.c_str());

  // Checks the language files before any load, since every load reads one of them.
  LanguageScenario();

  // The version-7 round: its own scenarios over OCIW32.dll, plus two library cases that force the
  // v7 calls.
  Round v7{
      .name = "v7",
      .library = "OCIW32.dll",
      .v7 = V7Library::Server,
      .logon = "olog",
      .logoff = "ologof",
      .parse = "oparse",
      .commit = "ocom",
      .closeCursor = "oclose",
      .sessionCalls = {"olog", "oopen"},
      .logonDetailHasPassword = true,
      .libraryCases = {{.scenario = "missing OCIW32.dll, v7 calls only",
                        .current = true,
                        .api = "v7",
                        .named = {"Cannot load the Oracle client library OCIW32.dll"},
                        .unnamed = {"oci.dll"}},
                       {.scenario = "incomplete OCIW32.dll, v7 calls only",
                        .v7 = V7Library::Incomplete,
                        .current = true,
                        .api = "v7",
                        .named = {"The Oracle client library OCIW32.dll has no call oerhms "
                                  "(ordinal 13)"},
                        .unnamed = {"oci.dll"}}},
      .nlsLang = "AMERICAN_AMERICA.AL32UTF8",
      .refusal = true,
  };
  // The current round, with three library cases, the fallback scenario, and an NLS_LANG that must
  // not matter.
  Round current{
      .name = "current",
      .library = "oci.dll",
      .current = true,
      .currentSet = true,
      .logon = "OCILogon",
      .logoff = "OCILogoff",
      .parse = "OCIStmtPrepare2",
      .commit = "OCITransCommit",
      .closeCursor = "OCIStmtRelease",
      .sessionCalls = {"OCIEnvCreate", "OCIHandleAlloc", "OCILogon"},
      .libraryCases = {{.scenario = "missing libraries",
                        .named = {"No usable Oracle client library: ", "OCIW32.dll", "oci.dll"}},
                       {.scenario = "incomplete OCIW32.dll, no oci.dll",
                        .v7 = V7Library::Incomplete,
                        .named = {"OCIW32.dll has no call oerhms (ordinal 13)",
                                  "oci.dll cannot be loaded"}},
                       {.scenario = "missing oci.dll, current calls only",
                        .v7 = V7Library::Server,
                        .api = "current",
                        .named = {"Cannot load the Oracle client library oci.dll"},
                        .unnamed = {"OCIW32.dll"}}},
      .fallback = true,
      // Not heeded: the environment's character set is the module's own.
      .nlsLang = "AMERICAN_AMERICA.US7ASCII",
  };
  // CompareRounds needs both rounds' Seen lists first. ImportScenario and OldestBuildScenario
  // reset the store themselves.
  PlayRound(v7);
  PlayRound(current);
  CompareRounds(v7, current);
  ImportScenario();
  OldestBuildScenario();

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  // The process reports failure when any check failed.
  return g_failed == 0 ? 0 : 1;
}
