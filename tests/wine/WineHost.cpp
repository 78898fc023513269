// A Windows host for the module's end-to-end tests under Wine. It loads
// kestrin.dll the way the file manager does (LoadLibrary, the four entry
// points by name), hands it a services record filled with its own services,
// and plays scripted commands: an editor holding a block, answers to the
// dialog and the boxes. Every service call the module makes is recorded and
// checked. The simulated server is the client library; its call log
// (KESTRIN_SIM_LOG) shows what reached it.
//
// The host is FAR 3 as it hosts a 1.x plugin, on the architecture it is built
// for: it declares the host's records itself, laid out as FAR 3 lays them out
// there (never from the module's declarations, so that a wrong layout in the
// module shows), and fills and answers them as FAR 3 does: a services record
// of the host's full length, a module number that is an address on 64-bit
// (checked bit for bit wherever it comes back), an editor record whose other
// fields hold the editor's values, a plugin record preset by the host, a
// dialog that writes every item back without a length limit, and a viewer
// that returns once it is closed and takes the empty report folder with it.
//
// The scenarios are played in two rounds, one with each call set of the
// client library: the version-7 round with the server's OCIW32.dll beside the
// host, the current round with its oci.dll there instead. The host puts the
// libraries in place itself, from the copies the pass leaves out of the
// module's reach (v7\OCIW32.dll, current\oci.dll, OCIW32-incomplete.dll).
// Both rounds must show the same boxes and reports and leave the same
// settings; only the calls the server saw differ.
//
// All scenarios run in one process, since starting Wine is slow. The host
// prints one line per check and a closing "N passed, M failed"; its exit
// code is 0 only when every check passed.
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "HostChecks.h"
#include "HostFiles.h"
#include "HostNumbers.h"
#include "LanguageFile.h"
#include "SimServerQueries.h"

namespace {

using namespace kestrin::wine;

// --- The host's records, as FAR 3 lays them out ----------------------------------
//
// The 64-bit host aligns every member naturally; the 32-bit one packs to two
// bytes, which moves nothing since every member there is four bytes wide.

#if !defined(_WIN64)
#pragma pack(push, 2)
#endif

// The module number is pointer-sized: the 64-bit host passes its own
// object's address.
using ModuleNumber = INT_PTR;

// One dialog item: 552 bytes on 64-bit, 548 on 32-bit.
struct DialogItem {
  int Type;
  int X1, Y1, X2, Y2;
  int Focus;
  union {
    int Selected;
    const char* History;  // what the host keeps here for other item types
  };
  DWORD Flags;
  int DefaultButton;
  char Data[512];
};

// The editor's information record (EditorControl command 6).
struct EditorInformation {
  int EditorID;
  const char* FileName;
  int WindowSizeX, WindowSizeY;
  int TotalLines, CurLine, CurPos, CurTabPos, TopScreenLine, LeftPos, Overtype;
  int BlockType, BlockStartLine;
  int AnsiMode, TableNum;
  DWORD Options;
  int TabSize, BookMarkCount;
  DWORD CurState;
  DWORD Reserved[6];
};

// The editor's line record (EditorControl command 0).
struct EditorLineRecord {
  int StringNumber;
  const char* StringText;
  const char* StringEOL;
  int StringLength;
  int SelStart;
  int SelEnd;
};

using GetMsgService = const char*(WINAPI*)(ModuleNumber module, int msg);
using MessageService = int(WINAPI*)(ModuleNumber module, DWORD flags, const char* help,
                                    const char* const* items, int count, int buttons);
using DialogService = int(WINAPI*)(ModuleNumber module, int x1, int y1, int x2, int y2,
                                   const char* help, DialogItem* items, int count);
using SaveScreenService = HANDLE(WINAPI*)(int x1, int y1, int x2, int y2);
using RestoreScreenService = void(WINAPI*)(HANDLE screen);
using ViewerService = int(WINAPI*)(const char* file, const char* title, int x1, int y1, int x2,
                                   int y2, DWORD flags);
using EditorControlService = int(WINAPI*)(int command, void* param);

// The services record, as long as the host's own: 372 bytes on 32-bit, 480
// on 64-bit. The services this host does not offer stay null.
struct StartupInfo {
  int StructSize;
  char ModuleName[MAX_PATH];
  ModuleNumber Number;
  const char* RootKey;
  void* Menu;
  DialogService Dialog;
  MessageService Message;
  GetMsgService GetMsg;
  void* Control;
  SaveScreenService SaveScreen;
  RestoreScreenService RestoreScreen;
  void* GetDirList;
  void* GetPluginDirList;
  void* FreeDirList;
  ViewerService Viewer;
  void* Editor;
  void* CmpName;
  void* CharTable;
  void* Text;
  EditorControlService EditorControl;
  void* LaterServices[9];
};

// The record the plugin fills for the host's menus.
struct PluginInformation {
  int StructSize;
  DWORD Flags;
  const char* const* DiskMenuStrings;
  int* DiskMenuNumbers;
  int DiskMenuStringsNumber;
  const char* const* PluginMenuStrings;
  int PluginMenuStringsNumber;
  const char* const* PluginConfigStrings;
  int PluginConfigStringsNumber;
  const char* CommandPrefix;
  int Reserved;
};

#if !defined(_WIN64)
#pragma pack(pop)
#endif

#if defined(_WIN64)
static_assert(sizeof(StartupInfo) == 480);
static_assert(offsetof(StartupInfo, Number) == 264 && sizeof(ModuleNumber) == 8);
static_assert(offsetof(StartupInfo, RootKey) == 272);
static_assert(offsetof(StartupInfo, Dialog) == 288);
static_assert(offsetof(StartupInfo, Message) == 296);
static_assert(offsetof(StartupInfo, GetMsg) == 304);
static_assert(offsetof(StartupInfo, SaveScreen) == 320);
static_assert(offsetof(StartupInfo, RestoreScreen) == 328);
static_assert(offsetof(StartupInfo, Viewer) == 360);
static_assert(offsetof(StartupInfo, EditorControl) == 400);
static_assert(sizeof(DialogItem) == 552);
static_assert(offsetof(DialogItem, Selected) == 24);
static_assert(offsetof(DialogItem, Flags) == 32);
static_assert(offsetof(DialogItem, DefaultButton) == 36);
static_assert(offsetof(DialogItem, Data) == 40);
static_assert(sizeof(EditorInformation) == 112);
static_assert(offsetof(EditorInformation, FileName) == 8);
static_assert(offsetof(EditorInformation, BlockType) == 52);
static_assert(offsetof(EditorInformation, BlockStartLine) == 56);
static_assert(sizeof(EditorLineRecord) == 40);
static_assert(offsetof(EditorLineRecord, StringText) == 8);
static_assert(offsetof(EditorLineRecord, StringLength) == 24);
static_assert(offsetof(EditorLineRecord, SelStart) == 28);
static_assert(offsetof(EditorLineRecord, SelEnd) == 32);
static_assert(sizeof(PluginInformation) == 80);
static_assert(offsetof(PluginInformation, DiskMenuStrings) == 8);
static_assert(offsetof(PluginInformation, DiskMenuNumbers) == 16);
static_assert(offsetof(PluginInformation, DiskMenuStringsNumber) == 24);
static_assert(offsetof(PluginInformation, PluginMenuStrings) == 32);
static_assert(offsetof(PluginInformation, PluginMenuStringsNumber) == 40);
static_assert(offsetof(PluginInformation, PluginConfigStrings) == 48);
static_assert(offsetof(PluginInformation, PluginConfigStringsNumber) == 56);
static_assert(offsetof(PluginInformation, CommandPrefix) == 64);
static_assert(offsetof(PluginInformation, Reserved) == 72);
#else
static_assert(sizeof(StartupInfo) == 372);
static_assert(offsetof(StartupInfo, Number) == 264 && sizeof(ModuleNumber) == 4);
static_assert(offsetof(StartupInfo, RootKey) == 268);
static_assert(offsetof(StartupInfo, Dialog) == 276);
static_assert(offsetof(StartupInfo, Message) == 280);
static_assert(offsetof(StartupInfo, GetMsg) == 284);
static_assert(offsetof(StartupInfo, SaveScreen) == 292);
static_assert(offsetof(StartupInfo, RestoreScreen) == 296);
static_assert(offsetof(StartupInfo, Viewer) == 312);
static_assert(offsetof(StartupInfo, EditorControl) == 332);
static_assert(sizeof(DialogItem) == 548);
static_assert(offsetof(DialogItem, Selected) == 24);
static_assert(offsetof(DialogItem, Flags) == 28);
static_assert(offsetof(DialogItem, DefaultButton) == 32);
static_assert(offsetof(DialogItem, Data) == 36);
static_assert(sizeof(EditorInformation) == 100);
static_assert(offsetof(EditorInformation, FileName) == 4);
static_assert(offsetof(EditorInformation, BlockType) == 44);
static_assert(offsetof(EditorInformation, BlockStartLine) == 48);
static_assert(sizeof(EditorLineRecord) == 24);
static_assert(offsetof(EditorLineRecord, StringText) == 4);
static_assert(offsetof(EditorLineRecord, StringLength) == 12);
static_assert(offsetof(EditorLineRecord, SelStart) == 16);
static_assert(offsetof(EditorLineRecord, SelEnd) == 20);
static_assert(sizeof(PluginInformation) == 44);
static_assert(offsetof(PluginInformation, PluginMenuStrings) == 20);
static_assert(offsetof(PluginInformation, PluginMenuStringsNumber) == 24);
static_assert(offsetof(PluginInformation, PluginConfigStringsNumber) == 32);
static_assert(offsetof(PluginInformation, CommandPrefix) == 36);
static_assert(offsetof(PluginInformation, Reserved) == 40);
#endif

// The plugin's entry points, as the host calls them.
using SetStartupInfoProc = void(WINAPI*)(const StartupInfo*);
using GetPluginInfoProc = void(WINAPI*)(PluginInformation*);
using OpenPluginProc = HANDLE(WINAPI*)(int openFrom, INT_PTR item);
using ExitFarProc = void(WINAPI*)();

// Where OpenPlugin is called from: the editor.
constexpr int kOpenFromEditor = 5;
// EditorControl commands.
constexpr int kEditorGetString = 0;
constexpr int kEditorGetInfo = 6;
// Viewer flags: the host returns at once (never passed by a 1.x plugin that
// wants the viewer to stay), delete the file on close.
constexpr DWORD kViewerDeleteOnClose = 0x2;
// Dialog item types.
constexpr int kDiEdit = 4;
constexpr int kDiPasswordEdit = 5;

// The module number handed over: on 64-bit an address with its high half set,
// as the 64-bit host's is, so that a module keeping or passing back only 32
// bits of it shows.
#if defined(_WIN64)
const ModuleNumber kModuleNumber = static_cast<ModuleNumber>(0xA5C30F1E80000007ull);
#else
const ModuleNumber kModuleNumber = static_cast<ModuleNumber>(0x8A5C0007u);
#endif

// FAR 3's key for its plugins' settings.
constexpr const char* kRootKey = "Software\\Far Manager\\Plugins";
constexpr const char* kSettingsKey = "Software\\Far Manager\\Plugins\\Kestrin";

// --- The recorded host --------------------------------------------------------

struct HostCall {
  explicit HostCall(std::string k) : kind(std::move(k)) {}
  std::string kind;  // "GetMsg", "Message", "Dialog", "SaveScreen", ...
  ModuleNumber module = kModuleNumber;
  int number = 0;  // GetMsg: the message; Dialog: the result
  unsigned flags = 0;
  bool helpIsNull = true;
  int buttons = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<std::string> items;       // Message: the item texts
  std::vector<DialogItem> dialogItems;  // Dialog: the items as received
  std::string path, title, content;     // Viewer: the file as handed over
  bool fileExisted = false;
  std::size_t simLogAtClose = 0;  // Viewer: the server's log when the viewer closed
  bool folderRemoved = false;     // Viewer: the report's folder went with the report
};

// One showing of the dialog: texts and check-box states to set, then the
// item that closes it.
struct DialogAnswer {
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, int>> checks;
  int result = kDefaultButton;
};

struct EditorLine {
  std::string text;
  int selStart = 0;  // -1: outside the block
  int selEnd = -1;
};

struct Host {
  std::vector<std::string> messages;
  std::vector<HostCall> calls;
  // The script of the running command.
  int blockType = 1;
  int blockStartLine = 0;
  std::vector<EditorLine> lines;
  std::deque<DialogAnswer> dialogAnswers;
  std::deque<int> boxAnswers;
  // Screen snapshots handed out and not yet restored.
  std::set<std::uintptr_t> liveSnapshots;
  std::uintptr_t nextSnapshot = 0x5000;
  std::vector<std::string> protocolErrors;
};

Host g_host;

const std::string& Msg(int n) {
  static const std::string none;
  return n >= 0 && static_cast<std::size_t>(n) < g_host.messages.size()
             ? g_host.messages[static_cast<std::size_t>(n)]
             : none;
}

// An unknown number gives "", never null, as the host does; the module
// should ask for none.
const char* WINAPI HostGetMsg(ModuleNumber module, int msg) {
  HostCall c("GetMsg");
  c.module = module;
  c.number = msg;
  g_host.calls.push_back(c);
  if (msg < 0 || static_cast<std::size_t>(msg) >= g_host.messages.size()) {
    g_host.protocolErrors.push_back("GetMsg of unknown message " + std::to_string(msg));
    return "";
  }
  return g_host.messages[static_cast<std::size_t>(msg)].c_str();
}

int WINAPI HostMessage(ModuleNumber module, DWORD flags, const char* help, const char* const* items,
                       int count, int buttons) {
  HostCall c("Message");
  c.module = module;
  c.flags = flags;
  c.helpIsNull = help == nullptr;
  c.buttons = buttons;
  for (int i = 0; i < count; ++i)
    c.items.push_back(items[i] ? items[i] : "(null)");
  g_host.calls.push_back(c);
  // The host draws no box of fewer than two items.
  if (count < 2) {
    g_host.protocolErrors.push_back("a message box of " + std::to_string(count) + " items");
    return -1;
  }
  if (buttons == 0)
    return 0;
  if (g_host.boxAnswers.empty())
    return 0;
  const int answer = g_host.boxAnswers.front();
  g_host.boxAnswers.pop_front();
  return answer;
}

// An item's text as the host reads it: within the item's 512 bytes.
std::string ItemText(const DialogItem& item) {
  std::size_t n = 0;
  while (n < sizeof item.Data && item.Data[n] != '\0')
    ++n;
  return std::string(item.Data, n);
}

// Writes a text back into an item as the host does, with no length limit: a
// text of 512 characters or more fills the item with no terminator.
void WriteBackText(DialogItem& item, const std::string& text) {
  const std::size_t n = text.size() < sizeof item.Data ? text.size() : sizeof item.Data;
  std::memcpy(item.Data, text.data(), n);
  if (n < sizeof item.Data)
    item.Data[n] = '\0';
}

// Shows the dialog: the user edits the host's own copy of the texts and
// check boxes, and when the dialog closes the host writes focus, flags,
// default button, check states and every text back into the module's items.
int WINAPI HostDialog(ModuleNumber module, int x1, int y1, int x2, int y2, const char* help,
                      DialogItem* items, int count) {
  HostCall c("Dialog");
  c.module = module;
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.helpIsNull = help == nullptr;
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  c.dialogItems.assign(items, items + n);
  // A showing the script did not foresee is closed with Esc.
  DialogAnswer answer;
  if (!g_host.dialogAnswers.empty()) {
    answer = g_host.dialogAnswers.front();
    g_host.dialogAnswers.pop_front();
  } else {
    g_host.protocolErrors.push_back("a showing of the dialog the script did not expect");
    answer.result = -1;
  }
  std::vector<std::string> texts;
  std::vector<int> selected;
  int focus = -1;
  for (std::size_t i = 0; i < n; ++i) {
    texts.push_back(ItemText(items[i]));
    selected.push_back(items[i].Selected);
    if (focus < 0 && items[i].Focus != 0)
      focus = static_cast<int>(i);
  }
  for (const auto& [index, text] : answer.texts) {
    if (index >= 0 && index < count) {
      const auto type = items[index].Type;
      if (type != kDiEdit && type != kDiPasswordEdit)
        g_host.protocolErrors.push_back("the script types into item " + std::to_string(index) +
                                        ", which is no edit line");
      texts[static_cast<std::size_t>(index)] = text;
      focus = index;
    }
  }
  for (const auto& [index, state] : answer.checks) {
    if (index >= 0 && index < count) {
      selected[static_cast<std::size_t>(index)] = state;
      focus = index;
    }
  }
  if (answer.result >= 0 && answer.result < count)
    focus = answer.result;
  for (std::size_t i = 0; i < n; ++i) {
    DialogItem& item = items[i];
    item.Focus = static_cast<int>(i) == focus ? 1 : 0;
    item.Selected = selected[i];
    item.Flags = c.dialogItems[i].Flags;
    item.DefaultButton = c.dialogItems[i].DefaultButton;
    WriteBackText(item, texts[i]);
  }
  c.number = answer.result;
  g_host.calls.push_back(c);
  return answer.result;
}

HANDLE WINAPI HostSaveScreen(int x1, int y1, int x2, int y2) {
  HostCall c("SaveScreen");
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  g_host.calls.push_back(c);
  const std::uintptr_t handle = g_host.nextSnapshot++;
  g_host.liveSnapshots.insert(handle);
  return reinterpret_cast<HANDLE>(handle);
}

void WINAPI HostRestoreScreen(HANDLE screen) {
  g_host.calls.push_back(HostCall("RestoreScreen"));
  // A null handle restores the whole screen without a snapshot.
  if (screen == nullptr)
    return;
  if (g_host.liveSnapshots.erase(reinterpret_cast<std::uintptr_t>(screen)) == 0)
    g_host.protocolErrors.push_back("RestoreScreen of a snapshot that is not live");
}

// The viewer runs until the user leaves it, and the call returns then. On
// closing, delete-on-close takes the file, and its folder when that is left
// empty.
int WINAPI HostViewer(const char* file, const char* title, int x1, int y1, int x2, int y2,
                      DWORD flags) {
  HostCall c("Viewer");
  c.path = file ? file : "";
  c.title = title ? title : "";
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.flags = flags;
  c.fileExisted = ReadWholeFile(c.path, c.content);
  if (flags & kViewerDeleteOnClose) {
    DeleteFileA(c.path.c_str());
    const std::size_t slash = c.path.find_last_of("\\/");
    if (slash != std::string::npos)
      c.folderRemoved = RemoveDirectoryA(c.path.substr(0, slash).c_str()) != 0;
  }
  c.simLogAtClose = SimLogSize();
  g_host.calls.push_back(c);
  return 1;
}

// The editor answers for its whole state: every field of the information
// record holds the editor's value, none of them the block's but its own two.
int WINAPI HostEditorControl(int command, void* param) {
  if (command == kEditorGetInfo) {
    g_host.calls.push_back(HostCall("EditorInfo"));
    auto* info = static_cast<EditorInformation*>(param);
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    info->EditorID = 3;
    info->FileName = "C:\\work\\query.c";
    info->WindowSizeX = 80;
    info->WindowSizeY = 25;
    info->TotalLines = static_cast<int>(g_host.lines.size());
    info->CurLine = static_cast<int>(g_host.lines.size()) - 1;
    info->CurPos = 9;
    info->CurTabPos = 9;
    info->TopScreenLine = 0;
    info->LeftPos = 5;
    info->Overtype = 0;
    info->BlockType = g_host.blockType;
    info->BlockStartLine = g_host.blockStartLine;
    info->AnsiMode = 1;
    info->TableNum = -1;
    info->Options = 0x1F;
    info->TabSize = 8;
    info->BookMarkCount = 10;
    info->CurState = 2;
    return 1;
  }
  if (command == kEditorGetString) {
    auto* line = static_cast<EditorLineRecord*>(param);
    HostCall c("EditorLine");
    c.number = line->StringNumber;
    g_host.calls.push_back(c);
    if (line->StringNumber < 0 ||
        static_cast<std::size_t>(line->StringNumber) >= g_host.lines.size())
      return 0;
    const EditorLine& l = g_host.lines[static_cast<std::size_t>(line->StringNumber)];
    line->StringText = l.text.c_str();
    line->StringEOL = "\r\n";
    line->StringLength = static_cast<int>(l.text.size());
    line->SelStart = l.selStart;
    line->SelEnd = l.selEnd;
    return 1;
  }
  g_host.protocolErrors.push_back("EditorControl command " + std::to_string(command));
  return 0;
}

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
  g_host.blockType = 1;
  g_host.blockStartLine = 1;
  g_host.lines.clear();
  g_host.lines.push_back({"/* above the block */", -1, -1});
  for (const std::string& t : text)
    g_host.lines.push_back({t, 0, -1});
  g_host.lines.push_back({"after the block", -1, -1});
}

DialogAnswer Logon(const std::string& user, const std::string& password) {
  DialogAnswer a;
  a.texts = {{kItemUser, user}, {kItemPassword, password}};
  return a;
}

// --- The rounds ----------------------------------------------------------------------

// One call set of the client library: the library the module must bind,
// what the server logs the module's calls by, and what the round showed.
struct Round {
  std::string name;
  std::string library;  // the library in reach during the round
  V7Library v7 = V7Library::None;
  bool current = false;
  bool currentSet = false;  // the server's log names the current calls
  // The module's operations as the server logs them.
  std::string logon, logoff, parse, commit, closeCursor;
  // What starts a session or its cursor: none while a session is held.
  std::vector<std::string> sessionCalls;
  // The logged logon's detail for a user and password.
  bool logonDetailHasPassword = false;
  std::vector<LibraryCase> libraryCases;
  bool fallback = false;  // whether the round ends with the fallback scenario
  // What the user saw and what was stored, by name, in the order seen; the
  // rounds must agree on all of it.
  std::vector<std::pair<std::string, std::string>> seen{};
};

Round* g_round = nullptr;

void Seen(const std::string& what, const std::string& text) {
  g_round->seen.emplace_back(g_scenario + ": " + what, text);
}

std::string LogonDetail(const std::string& user, const std::string& password) {
  return g_round->logonDetailHasPassword ? user + "/" + password : user;
}

// Counts the rows of `sql` (one text column) as `user` over the round's
// call set. Returns -1 with `why` set when the query could not be run.
int CountRows(const std::string& user, const std::string& password, const char* sql,
              std::string& why) {
  if (g_round->currentSet)
    return CountRowsCurrent(user, password, sql, why);
  return CountRowsV7((user + "/" + password).c_str(), sql, why);
}
// --- The registry ---------------------------------------------------------------

bool SettingsKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

struct StoredValue {
  bool present = false;
  DWORD type = 0;
  std::string data;  // the stored bytes, as they are
};

std::vector<std::pair<std::string, StoredValue>> ReadSettingsKey() {
  std::vector<std::pair<std::string, StoredValue>> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return values;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    BYTE data[2048] = {};
    DWORD dataSize = sizeof data;
    const LONG rc = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (rc != ERROR_SUCCESS)
      break;
    StoredValue v;
    v.present = true;
    v.type = type;
    v.data.assign(reinterpret_cast<const char*>(data), dataSize);
    values.emplace_back(std::string(name, nameSize), v);
  }
  RegCloseKey(key);
  return values;
}

StoredValue Find(const std::vector<std::pair<std::string, StoredValue>>& values,
                 const std::string& name) {
  for (const auto& [n, v] : values) {
    if (n == name)
      return v;
  }
  return {};
}

void CheckStoredText(const std::vector<std::pair<std::string, StoredValue>>& values,
                     const std::string& name, const std::string& expected) {
  const StoredValue v = Find(values, name);
  const std::string stored = expected + std::string(1, '\0');
  Check(v.present && v.type == REG_SZ && v.data == stored,
        name + " stored as REG_SZ " + Shown(expected) + " with its terminator",
        v.present ? "type " + std::to_string(v.type) + ", " + std::to_string(v.data.size()) +
                        " bytes " + Shown(v.data)
                  : "missing");
}

void CheckStoredNumber(const std::vector<std::pair<std::string, StoredValue>>& values,
                       const std::string& name, std::uint32_t expected) {
  const StoredValue v = Find(values, name);
  std::uint32_t number = 0;
  if (v.data.size() == 4)
    std::memcpy(&number, v.data.data(), 4);
  Check(v.present && v.type == REG_DWORD && v.data.size() == 4 && number == expected,
        name + " stored as REG_DWORD " + std::to_string(expected),
        v.present ? "type " + std::to_string(v.type) + ", " + std::to_string(v.data.size()) +
                        " bytes, value " + std::to_string(number)
                  : "missing");
}

// --- The module -------------------------------------------------------------------

struct LoadedModule {
  HMODULE library = nullptr;
  SetStartupInfoProc setStartupInfo = nullptr;
  GetPluginInfoProc getPluginInfo = nullptr;
  OpenPluginProc openPlugin = nullptr;
  ExitFarProc exitFar = nullptr;
};

std::string g_rootKey = kRootKey;

// Loads kestrin.dll, finds its entry points and hands it the services record,
// as the file manager does at its start.
bool LoadModule(LoadedModule& m) {
  m = {};
  m.library = LoadLibraryA("kestrin.dll");
  if (!Check(m.library != nullptr, "kestrin.dll loads",
             "LoadLibrary error " + std::to_string(GetLastError())))
    return false;
  m.setStartupInfo = Entry<SetStartupInfoProc>(m.library, "SetStartupInfo");
  m.getPluginInfo = Entry<GetPluginInfoProc>(m.library, "GetPluginInfo");
  m.openPlugin = Entry<OpenPluginProc>(m.library, "OpenPlugin");
  m.exitFar = Entry<ExitFarProc>(m.library, "ExitFAR");
  if (!Check(m.setStartupInfo && m.getPluginInfo && m.openPlugin && m.exitFar,
             "the four entry points are exported under their names"))
    return false;

  // The record lives only for the call, and is scribbled over afterwards:
  // the module must keep its own copy.
  // It is as long as the host's own, and says so.
  auto* record = new StartupInfo{};
  record->StructSize = sizeof(StartupInfo);
  GetModuleFileNameA(m.library, record->ModuleName, sizeof record->ModuleName - 1);
  record->Number = kModuleNumber;
  record->RootKey = g_rootKey.c_str();
  record->Dialog = HostDialog;
  record->Message = HostMessage;
  record->GetMsg = HostGetMsg;
  record->SaveScreen = HostSaveScreen;
  record->RestoreScreen = HostRestoreScreen;
  record->Viewer = HostViewer;
  record->EditorControl = HostEditorControl;
  m.setStartupInfo(record);
  // Through volatile writes: a memset just before the delete is a dead store
  // the compiler may leave out.
  auto* bytes = reinterpret_cast<volatile unsigned char*>(record);
  for (std::size_t i = 0; i < sizeof *record; ++i)
    bytes[i] = 0xCD;
  delete record;
  return true;
}

void UnloadModule(LoadedModule& m) {
  if (m.library == nullptr)
    return;
  m.exitFar();
  FreeLibrary(m.library);
  m.library = nullptr;
  Check(GetModuleHandleA("kestrin.dll") == nullptr, "kestrin.dll is unloaded");
  Check(LoadedLibraries().empty(), "no client library is left loaded", LoadedLibraries());
}

// Whether every GetMsg, Message and Dialog call of `calls` passed the module
// number back bit for bit; `detail` names the first that did not.
bool ModuleNumbersKept(const std::vector<HostCall>& calls, std::string& detail) {
  int checked = 0;
  for (const HostCall& c : calls) {
    if (c.kind != "GetMsg" && c.kind != "Message" && c.kind != "Dialog")
      continue;
    ++checked;
    if (c.module != kModuleNumber) {
      char shown[64];
      std::snprintf(shown, sizeof shown, "%s passed %#llx, not %#llx", c.kind.c_str(),
                    static_cast<unsigned long long>(static_cast<std::uintptr_t>(c.module)),
                    static_cast<unsigned long long>(static_cast<std::uintptr_t>(kModuleNumber)));
      detail = shown;
      return false;
    }
  }
  detail = std::to_string(checked) + " calls";
  return checked > 0;
}

// Runs one explain command from the editor with the script set up, and
// checks what every command must leave: the invalid handle, every snapshot
// restored, the module number on every message service call, no help topic.
void RunCommand(LoadedModule& m) {
  g_host.calls.clear();
  g_host.protocolErrors.clear();
  const HANDLE result = m.openPlugin(kOpenFromEditor, 0);
  Check(result == INVALID_HANDLE_VALUE, "OpenPlugin returns the invalid handle");
  Check(g_host.liveSnapshots.empty(), "every screen snapshot is restored",
        std::to_string(g_host.liveSnapshots.size()) + " left");
  g_host.liveSnapshots.clear();
  bool helps = true;
  for (const HostCall& c : g_host.calls) {
    if (c.kind == "Message" || c.kind == "Dialog")
      helps = helps && c.helpIsNull;
  }
  std::string numbers;
  Check(ModuleNumbersKept(g_host.calls, numbers),
        "the host's module number comes back whole in every GetMsg, Message and Dialog", numbers);
  Check(helps, "no help topic is passed");
  std::string errors;
  for (const std::string& e : g_host.protocolErrors)
    errors += e + "; ";
  Check(errors.empty(), "the services are used as the host defines them", errors);
}

std::string JoinItems(const HostCall& box) {
  std::string out;
  for (const std::string& i : box.items)
    out += (out.empty() ? "" : " | ") + Shown(i);
  return out;
}

// Every box and note of the last command, as the user saw them.
std::string MessagesShown() {
  std::string out;
  for (const HostCall& c : CallsOf("Message")) {
    out += "flags " + std::to_string(c.flags) + ", " + std::to_string(c.buttons) +
           " buttons: " + JoinItems(c) + "\n";
  }
  return out;
}

// --- The scenarios ------------------------------------------------------------------

// The host presets the whole record, as long as its own, and reads back
// only the fields the plugin owns.
void MenuScenario(LoadedModule& m) {
  g_scenario = "menu";
  g_host.calls.clear();
  struct {
    PluginInformation info;
    unsigned char after[64];
  } record;
  std::memset(static_cast<void*>(&record), 0xEE, sizeof record);
  PluginInformation& info = record.info;
  const auto* diskSentinel = reinterpret_cast<const char* const*>(std::uintptr_t{0x1234});
  auto* numbersSentinel = reinterpret_cast<int*>(std::uintptr_t{0x2345});
  const auto* configSentinel = reinterpret_cast<const char* const*>(std::uintptr_t{0x3456});
  const char* prefixSentinel = "prefix kept";
  info.StructSize = sizeof info;
  info.Flags = 0;
  info.DiskMenuStrings = diskSentinel;
  info.DiskMenuNumbers = numbersSentinel;
  info.DiskMenuStringsNumber = 0;
  info.PluginMenuStrings = nullptr;
  info.PluginMenuStringsNumber = 0;
  info.PluginConfigStrings = configSentinel;
  info.PluginConfigStringsNumber = 0;
  info.CommandPrefix = prefixSentinel;
  info.Reserved = 0x5A5A5A5A;
  m.getPluginInfo(&info);
  Check(info.Flags == 6, "offered in the editor's menu only (flags 6)",
        "flags " + std::to_string(info.Flags));
  Check(info.PluginMenuStringsNumber == 1 && info.PluginMenuStrings != nullptr &&
            info.PluginMenuStrings[0] != nullptr && Msg(kMsgTitle) == info.PluginMenuStrings[0],
        "one menu item, titled " + Shown(Msg(kMsgTitle)));
  Check(info.DiskMenuStringsNumber == 0 && info.PluginConfigStringsNumber == 0,
        "no disk-menu and no configuration item");
  Check(info.DiskMenuStrings == diskSentinel && info.DiskMenuNumbers == numbersSentinel &&
            info.PluginConfigStrings == configSentinel && info.CommandPrefix == prefixSentinel &&
            info.Reserved == 0x5A5A5A5A,
        "the fields it does not own keep what the host put there");
  bool untouched = true;
  for (unsigned char b : record.after)
    untouched = untouched && b == 0xEE;
  Check(untouched,
        "nothing is written past the host's " + std::to_string(sizeof info) + "-byte record");
  const auto asked = CallsOf("GetMsg");
  Check(asked.size() == 1 && asked[0].number == kMsgTitle,
        "the title message is asked for the item");
  std::string numbers;
  Check(ModuleNumbersKept(g_host.calls, numbers), "the module number comes back whole", numbers);
}

void NoBlockScenario(LoadedModule& m) {
  g_scenario = "no block";
  g_host.blockType = 0;
  g_host.lines.clear();
  RunCommand(m);
  const auto boxes = CallsOf("Message");
  const std::vector<std::string> expected = {Msg(kMsgTitle), "",         Msg(kMsgNoBlock), "",
                                             "\x01",         Msg(kMsgOk)};
  Check(boxes.size() == 1 && boxes[0].flags == 1 && boxes[0].buttons == 1 &&
            boxes[0].items == expected,
        "one warning notice saying " + Shown(Msg(kMsgNoBlock)),
        boxes.empty() ? "no box" : JoinItems(boxes[0]));
  Check(CallsOf("Dialog").empty() && CallsOf("SaveScreen").empty() && CallsOf("Viewer").empty(),
        "no dialog, no snapshot, no viewer");
  Check(!SettingsKeyExists(), "loading the settings creates no registry key");
  Seen("the boxes", MessagesShown());
}

// The logon box: the header names the user, the second line says why and
// holds each of `named` exactly once and none of `unnamed`.
void CheckLogonBox(const std::string& user, const std::vector<std::string>& named,
                   const std::vector<std::string>& unnamed = {}) {
  const auto boxes = Boxes();
  if (!Check(boxes.size() == 1, "one error box", std::to_string(boxes.size()) + " boxes"))
    return;
  const HostCall& box = boxes[0];
  const bool shape = box.flags == 0x11 && box.buttons == 1 && box.items.size() == 7 &&
                     box.items[0] == Msg(kMsgTitle) && box.items[1].empty() &&
                     box.items[4].empty() && box.items[5] == "\x01" && box.items[6] == Msg(kMsgOk);
  Check(shape, "the error box has its shape (warning, flush left, one OK button)", JoinItems(box));
  if (box.items.size() < 4)
    return;
  Check(box.items[2] == Msg(kMsgLogonErrorHeader) + user,
        "the header names the user: " + Shown(Msg(kMsgLogonErrorHeader) + user),
        Shown(box.items[2]));
  const std::string& line = box.items[3];
  for (const std::string& part : named)
    Check(Occurrences(line, part) == 1, "the error line holds " + Shown(part) + " once",
          Shown(line));
  for (const std::string& part : unnamed)
    Check(!Contains(line, part), "the error line does not hold " + Shown(part), Shown(line));
}

// A logon with no usable client library in reach: the box names every
// library tried and why it failed, and no library stays loaded.
void LibraryScenario(LoadedModule& m, const LibraryCase& c) {
  g_scenario = c.scenario;
  if (!PlaceLibraries(c.v7, c.current))
    return;
  SetEnvironmentVariableA(kApiVariable, c.api.empty() ? nullptr : c.api.c_str());
  SelectLines({"select ename from emp"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  SetEnvironmentVariableA(kApiVariable, nullptr);
  CheckLogonBox("SCOTT", c.named, c.unnamed);
  Check(CallsOf("Dialog").size() == 1 && CallsOf("Viewer").empty(),
        "the dialog was shown once, the viewer not at all");
  Check(LoadedLibraries().empty(), "the module let go of every library it tried",
        LoadedLibraries());
}

// With an incomplete OCIW32.dll and oci.dll in reach, the default search
// passes over the first and serves the command with the current calls.
void FallbackScenario(LoadedModule& m) {
  g_scenario = "fallback from an incomplete OCIW32.dll";
  if (!PlaceLibraries(V7Library::Incomplete, true))
    return;
  const std::size_t logStart = SimLogSize();
  SelectLines({"select * from dept"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  Check(Boxes().empty(), "no box with buttons", Boxes().empty() ? "" : JoinItems(Boxes()[0]));
  Check(CallsOf("Viewer").size() == 1, "the report is shown");
  Check(LoadedLibraries() == "oci.dll",
        "oci.dll serves the module, the incomplete OCIW32.dll is let go", LoadedLibraries());
  // The log is kept while the call found in it is looked at.
  const auto log = SimCallsSince(logStart);
  const auto* logon = FindSimCall(log, "OCILogon", "SCOTT");
  Check(logon != nullptr && (*logon)[2] == "0", "the server saw SCOTT log on with OCILogon");
}

void LogonErrorScenario(LoadedModule& m) {
  g_scenario = "logon error";
  const std::size_t logStart = SimLogSize();
  SelectLines({"select ename from emp"});
  g_host.dialogAnswers = {Logon("SCOTT", "wrong")};
  RunCommand(m);
  CheckLogonBox("SCOTT", {"ORA-01017"});
  Check(CallsOf("Viewer").empty(), "no viewer");
  const auto log = SimCallsSince(logStart);
  const std::string detail = LogonDetail("SCOTT", "wrong");
  const auto* logon = FindSimCall(log, g_round->logon, detail);
  Check(logon != nullptr && (*logon)[2] != "0",
        "the server saw the failed " + g_round->logon + " as " + Shown(detail));
  Check(CountSimCalls(log, g_round->parse) == 0, "no statement reached the server");
  Seen("the boxes", MessagesShown());
}

// Checks a report as the viewer received it: CR LF line ends only, `head`
// (the captured statement, line by line, and an empty line) on top, then the
// plan.
void CheckReport(const HostCall& view, const std::string& head) {
  std::string tempDir(MAX_PATH + 1, '\0');
  tempDir.resize(GetTempPathA(MAX_PATH + 1, tempDir.data()));
  const std::string reportDir = tempDir + "VerUdor\\";
  Check(StartsWithNoCase(view.path, reportDir), "the report lies in " + Shown(reportDir),
        Shown(view.path));
  Check(view.title == view.path, "the viewer's title is the report's path");
  Check(view.flags == 3, "the viewer is non-modal and deletes the file on close (flags 3)",
        "flags " + std::to_string(view.flags));
  Check(view.x1 == 0 && view.y1 == 0 && view.x2 == -1 && view.y2 == -1,
        "the viewer takes the whole screen");
  if (!Check(view.fileExisted && !view.content.empty(), "the report exists and is not empty"))
    return;
  bool crlf = true;
  for (std::size_t i = 0; i < view.content.size(); ++i) {
    if (view.content[i] == '\n' && (i == 0 || view.content[i - 1] != '\r'))
      crlf = false;
    if (view.content[i] == '\r' && (i + 1 >= view.content.size() || view.content[i + 1] != '\n'))
      crlf = false;
  }
  Check(crlf, "every line of the report ends in CR LF");
  Check(view.content.size() >= 2 && view.content.compare(view.content.size() - 2, 2, "\r\n") == 0,
        "the report's last line is ended");
  Check(view.content.compare(0, head.size(), head) == 0,
        "the report starts with the captured statement and an empty line: " + Shown(head),
        Shown(view.content.substr(0, head.size())));
  const std::size_t gap = view.content.find("\r\n\r\n");
  Check(gap != std::string::npos && Contains(view.content.substr(gap), "SELECT STATEMENT"),
        "an empty line, then the plan from its SELECT STATEMENT root", Shown(view.content));
  Check(Contains(view.content, Msg(kMsgTableWord) + " SCOTT.EMP: "),
        "the index report lists SCOTT.EMP");
  Check(Contains(view.content, "PK_EMP: EMPNO"), "the index report lists PK_EMP on EMPNO");
  Check(!FileExists(view.path), "the viewer's delete-on-close removed the report");
}

void FullCommandScenario(LoadedModule& m) {
  g_scenario = "full default command";
  const std::size_t logStart = SimLogSize();
  // A statement as it sits in C source: quoted pieces over several lines,
  // end-of-line comments around them.
  SelectLines({"  \"select e.ename, d.dname \"  // who works where", "  \"from emp e, dept d \"",
               "  \"where e.deptno = d.deptno;\" -- the join"});
  g_host.dialogAnswers = {Logon("SCOTT", "tiger")};
  RunCommand(m);
  const auto dialogs = CallsOf("Dialog");
  Check(dialogs.size() == 1 && dialogs[0].dialogItems.size() == kDialogItems &&
            dialogs[0].x1 == -1 && dialogs[0].y1 == -1 && dialogs[0].x2 == 75 &&
            dialogs[0].y2 == 19,
        "the dialog: 21 items, centred, 75 by 19");
  Check(Boxes().empty(), "no box with buttons", Boxes().empty() ? "" : JoinItems(Boxes()[0]));
  bool connecting = false;
  bool explaining = false;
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
    // Each editor line as captured: quotes and blanks collapsed, comments cut
    // (a comment after a blank leaves two), the whole trimmed at its ends.
    CheckReport(
        views[0],
        "select e.ename, d.dname  \r\n from emp e, dept d \r\n where e.deptno = d.deptno\r\n\r\n");
    Seen("the report", views[0].content);
  }
  Check(LoadedLibraries() == g_round->library, "the module bound " + g_round->library + " alone",
        LoadedLibraries());

  const auto log = SimCallsSince(logStart);
  std::size_t deleteAt = log.size();
  std::size_t explainAt = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].size() < 2 || log[i][0] != g_round->parse)
      continue;
    if (StartsWithNoCase(log[i][1], "explain plan"))
      explainAt = i;
    if (StartsWithNoCase(log[i][1], "delete from plan_table where statement_id") && i > explainAt)
      deleteAt = i;
  }
  bool committed = false;
  for (std::size_t i = deleteAt; i < log.size(); ++i)
    committed = committed || (log[i].size() == 3 && log[i][2] == "0" &&
                              (log[i][0] == g_round->commit ||
                               (log[i][0] == "OCIStmtExecute" && log[i][1] == "mode 32")));
  Check(explainAt < log.size(), "the statement was explained on the server");
  Check(deleteAt < log.size() && committed, "its plan rows were deleted and committed afterwards");
  const std::string detail = LogonDetail("SCOTT", "tiger");
  const auto* logon = FindSimCall(log, g_round->logon, detail);
  Check(logon != nullptr && (*logon)[2] == "0" && CountSimCalls(log, g_round->logon) == 1 &&
            CountSimCalls(log, g_round->logoff) == 1,
        g_round->logon + " as " + Shown(detail) + ", and " + g_round->logoff +
            " at the end (auto-disconnect)");
  if (views.size() == 1) {
    // The viewer held the command until it was closed: the stages after it
    // ran then.
    Check(views[0].simLogAtClose >= logStart &&
              CountSimCalls(SimCallsSince(views[0].simLogAtClose), g_round->logoff) == 1,
          "the auto-disconnect ran after the viewer was closed");
    Check(views[0].folderRemoved, "closing the viewer took the emptied report folder with it");
  }
  std::string why;
  const int rows = CountRows("SCOTT", "tiger", "select statement_id from plan_table", why);
  Check(rows == 0, "the plan table holds no rows afterwards",
        rows < 0 ? why : std::to_string(rows) + " rows");
}

// An alias longer than an item's text comes back from the host filling the
// item, with no terminator: the module takes no more than the item holds and
// refuses the input (the connect string cannot hold it), and the dialog comes
// back; with the alias emptied the command runs.
void LongAliasScenario(LoadedModule& m) {
  g_scenario = "600-character alias";
  const std::size_t logStart = SimLogSize();
  SelectLines({"select * from emp"});
  DialogAnswer typed = Logon("SCOTT", "tiger");
  typed.texts.emplace_back(kItemAlias, std::string(600, 'a'));
  DialogAnswer shortened;
  shortened.texts = {{kItemAlias, ""}};
  g_host.dialogAnswers = {typed, shortened};
  RunCommand(m);
  const auto boxes = Boxes();
  const std::vector<std::string> refusal = {Msg(kMsgTitle), "",         Msg(kMsgBadUser), "",
                                            "\x01",         Msg(kMsgOk)};
  Check(boxes.size() == 1 && boxes[0].flags == 1 && boxes[0].items == refusal,
        "the input is refused with " + Shown(Msg(kMsgBadUser)),
        boxes.empty() ? "no box" : JoinItems(boxes[0]));
  const auto dialogs = CallsOf("Dialog");
  if (Check(dialogs.size() == 2 && dialogs[1].dialogItems.size() == kDialogItems,
            "the dialog comes back")) {
    const std::string alias = ItemText(dialogs[1].dialogItems[kItemAlias]);
    Check(alias.size() >= 511 && alias.find_first_not_of('a') == std::string::npos,
          "with the alias as far as the item holds it", std::to_string(alias.size()) + " bytes");
  }
  const auto views = CallsOf("Viewer");
  Check(views.size() == 1 && views[0].fileExisted, "then the command runs to its report");
  const auto log = SimCallsSince(logStart);
  Check(CountSimCalls(log, g_round->logon) == 1 &&
            FindSimCall(log, g_round->logon, LogonDetail("SCOTT", "tiger")) != nullptr,
        "one logon, without the alias");
  Seen("the boxes", MessagesShown());
}

void CheckSettingsKey(std::uint32_t autoDisconnect) {
  const auto values = ReadSettingsKey();
  std::string names;
  for (const auto& [n, v] : values)
    names += n + " ";
  Check(values.size() == 8, "the settings key holds eight values", names);
  CheckStoredText(values, "Alias", "");
  CheckStoredText(values, "User", "SCOTT");
  CheckStoredText(values, "PlanTable", "plan_table");
  CheckStoredText(values, "SkipSymbols", "\"\\;");
  CheckStoredText(values, "EndLineComments", "//,--");
  CheckStoredNumber(values, "BuildIfNotExist", 1);
  CheckStoredNumber(values, "DropAfterUse", 0);
  CheckStoredNumber(values, "AutoDisconnect", autoDisconnect);
  bool password = false;
  for (const auto& [n, v] : values) {
    std::string lower = n + "=" + v.data;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    password = password || Contains(lower, "password") || Contains(lower, "tiger");
  }
  Check(!password, "no password in the registry");
  std::string shown;
  for (const auto& [n, v] : values)
    shown += n + " (type " + std::to_string(v.type) + ") " + Shown(v.data) + "\n";
  Seen("the settings", shown);
}

void RegistryScenario() {
  g_scenario = "settings in the registry";
  CheckSettingsKey(1);
}

// Whether none of `names` is among the calls of a stretch of the log.
bool NoneOf(const std::vector<std::vector<std::string>>& log,
            const std::vector<std::string>& names) {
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
  std::vector<std::string> starts = r.sessionCalls;
  starts.push_back(r.logoff);
  std::string names;
  for (const std::string& name : starts)
    names += (names.empty() ? "" : ", ") + name;
  Check(NoneOf(log, starts), "the second command uses the held session: none of " + names);
  Check(CountSimCalls(log, r.parse) > 0, "the second command ran its statements");
  bool connecting = false;
  for (const HostCall& c : CallsOf("Message"))
    connecting =
        connecting || (c.buttons == 0 && c.items.size() == 4 && c.items[2] == Msg(kMsgConnecting));
  Check(connecting, "the connecting note is still shown");
  Seen("the boxes and notes", MessagesShown());
  CheckSettingsKey(0);

  logStart = SimLogSize();
  m.exitFar();
  log = SimCallsSince(logStart);
  Check(CountSimCalls(log, r.closeCursor) == 1 && CountSimCalls(log, r.logoff) == 1,
        "ExitFAR ends the statement (" + r.closeCursor + ") and logs off the held session (" +
            r.logoff + ")");
  Check(LoadedLibraries().empty(), "ExitFAR lets go of " + r.library, LoadedLibraries());
}

void ReadBackScenario(LoadedModule& m) {
  g_scenario = "settings read back";
  SelectLines({"select * from emp"});
  DialogAnswer cancel;
  cancel.result = -1;
  g_host.dialogAnswers = {cancel};
  RunCommand(m);
  const auto dialogs = CallsOf("Dialog");
  if (!Check(dialogs.size() == 1 && dialogs[0].dialogItems.size() == kDialogItems,
             "the dialog is shown with its 21 items"))
    return;
  const auto& items = dialogs[0].dialogItems;
  auto text = [&](int i) { return ItemText(items[static_cast<std::size_t>(i)]); };
  Check(text(kItemUser) == "SCOTT", "the user comes from the registry", Shown(text(kItemUser)));
  Check(text(kItemAlias).empty(), "the alias comes from the registry", Shown(text(kItemAlias)));
  Check(text(kItemPlanTable) == "plan_table", "the plan table comes from the registry",
        Shown(text(kItemPlanTable)));
  Check(text(kItemSkipSymbols) == "\"\\;" && text(kItemEndLineComments) == "//,--",
        "skip symbols and comment markers come from the registry");
  Check(items[kItemAutoDisconnect].Selected == 0, "auto-disconnect is off as stored");
  Check(items[kItemBuildIfNotExist].Selected != 0 && items[kItemDropAfterUse].Selected == 0,
        "build-if-missing on, drop-after-use off, as stored");
  Check(text(kItemPassword).empty(), "the password is not remembered by a new load");
  Check(CallsOf("SaveScreen").empty() && CallsOf("Message").empty(),
        "a cancelled dialog ends the command quietly");
  std::string shown;
  for (int i = 0; i < kDialogItems; ++i)
    shown +=
        std::to_string(items[static_cast<std::size_t>(i)].Selected) + " " + Shown(text(i)) + "\n";
  Seen("the dialog's items", shown);
  CheckSettingsKey(0);
}

// Plays every scenario with one call set: a first load of the module that
// runs the commands, a second that reads the settings back. The libraries
// last put in reach stay beside the host.
void PlayRound(Round& round) {
  g_round = &round;
  g_roundName = round.name;
  g_scenario = "start";
  RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
  const std::size_t logStart = SimLogSize();

  LoadedModule module;
  if (LoadModule(module)) {
    MenuScenario(module);
    NoBlockScenario(module);
    for (const LibraryCase& c : round.libraryCases)
      LibraryScenario(module, c);
    g_scenario = "the round's library";
    if (PlaceLibraries(round.v7, round.current)) {
      LogonErrorScenario(module);
      FullCommandScenario(module);
      LongAliasScenario(module);
      RegistryScenario();
      KeptSessionScenario(module);
      if (round.fallback)
        FallbackScenario(module);
    }
    g_scenario = "first load";
    UnloadModule(module);
  }
  g_scenario = "second load";
  if (LoadModule(module)) {
    ReadBackScenario(module);
    g_scenario = "second load";
    UnloadModule(module);
  }

  g_scenario = "the server's log";
  const auto log = SimCallsSince(logStart);
  std::string strays;
  for (const auto& fields : log) {
    if ((fields[0].rfind("OCI", 0) == 0) != round.currentSet)
      strays += fields[0] + " ";
  }
  Check(!log.empty() && strays.empty(),
        std::string("every call the server saw is of the ") +
            (round.currentSet ? "current" : "version-7") + " set",
        strays);
}

// The rounds must have shown and stored the same, item by item.
void CompareRounds(const Round& a, const Round& b) {
  g_roundName.clear();
  g_scenario = a.name + " and " + b.name + " compared";
  Check(a.seen.size() == b.seen.size(), "as many things shown and stored in each round",
        std::to_string(a.seen.size()) + " against " + std::to_string(b.seen.size()));
  for (std::size_t i = 0; i < a.seen.size() && i < b.seen.size(); ++i) {
    const auto& [what, text] = a.seen[i];
    Check(b.seen[i].first == what && b.seen[i].second == text, "the same " + what,
          b.seen[i].first != what ? "against " + b.seen[i].first
                                  : Difference(text, b.seen[i].second));
  }
}

}  // namespace

int main() {
  g_hostDir = HostDir();
  g_scenario = "setup";
  std::string error;
  if (!Check(kestrin::lang::ReadLanguageFile(g_hostDir + "kestrin_eng.lng", kMessagesNeeded,
                                             g_host.messages, error),
             "the language file holds every message", error)) {
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return 1;
  }
  StartSimLog(g_hostDir + "sim-calls.log");
  // The rounds rely on the default search unless a scenario says otherwise.
  SetEnvironmentVariableA(kApiVariable, nullptr);
  std::printf("host: %d-bit, folder %s\n", static_cast<int>(sizeof(void*) * 8), g_hostDir.c_str());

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
      // Kept to the version-7 calls, the module names OCIW32.dll alone, even
      // with oci.dll in reach.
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
  };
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
  };
  PlayRound(v7);
  PlayRound(current);
  CompareRounds(v7, current);

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
