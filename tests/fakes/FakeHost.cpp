/*
 * Implements the test host behind the startup record. Each service slot points at a C-linkage
 * thunk that forwards to the one live FakeHost through the file-static `current`, which the
 * constructor sets and the destructor clears. Every On* method first appends a HostCall to `calls`
 * and then answers from the script fields (boxAnswers, dialogAnswers, lines, blockType), or from a
 * default once the script runs out. Message texts come from the English language file at
 * construction; if that file cannot be read, no FakeHost is made.
 */
#include "fakes/FakeHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "LanguageFile.h"
#include "dialog/ConnectionDialog.h"

namespace kestrin::test {

namespace {

// The host the thunks reach. A second FakeHost takes it over, and a destructor clears it only
// while it still points at that host.
FakeHost* current = nullptr;

extern "C" {
// Each thunk uses the host calling convention and passes its arguments on unchanged. Current() is
// not checked, so the record's functions may be called only while a FakeHost exists.
const char* KESTRIN_HOST_CALL GetMsgThunk(HostModuleNumber module, int msg) {
  return FakeHost::Current()->OnGetMsg(module, msg);
}
int KESTRIN_HOST_CALL MessageThunk(HostModuleNumber module, unsigned flags, const char* help,
                                   const char* const* items, int count, int buttons) {
  return FakeHost::Current()->OnMessage(module, flags, help, items, count, buttons);
}
int KESTRIN_HOST_CALL DialogThunk(HostModuleNumber module, int x1, int y1, int x2, int y2,
                                  const char* help, FarDialogItem* items, int count) {
  return FakeHost::Current()->OnDialog(module, x1, y1, x2, y2, help, items, count);
}
HostHandle KESTRIN_HOST_CALL SaveScreenThunk(int x1, int y1, int x2, int y2) {
  return FakeHost::Current()->OnSaveScreen(x1, y1, x2, y2);
}
void KESTRIN_HOST_CALL RestoreScreenThunk(HostHandle screen) {
  FakeHost::Current()->OnRestoreScreen(screen);
}
int KESTRIN_HOST_CALL ViewerThunk(const char* file, const char* title, int x1, int y1, int x2,
                                  int y2, unsigned flags) {
  return FakeHost::Current()->OnViewer(file, title, x1, y1, x2, y2, flags);
}
int KESTRIN_HOST_CALL EditorControlThunk(int command, void* param) {
  return FakeHost::Current()->OnEditorControl(command, param);
}
}

// The English texts of every message; a test cannot run without them.
std::vector<std::string> EnglishMessages() {
  std::vector<std::string> messages;
  std::string error;
  // Exactly kMessageCount texts are required. The reader's error text becomes the exception, which
  // leaves the constructor before it sets `current`.
  if (!lang::ReadLanguageFile(EnglishLanguageFile(), kMessageCount, messages, error))
    throw std::runtime_error(error);
  return messages;
}

}  // namespace

std::string EnglishLanguageFile() {
  // KESTRIN_SOURCE_DIR is fixed at build time, so tests read the language file in the source tree,
  // not an installed copy.
  return std::string(KESTRIN_SOURCE_DIR) + "/lang/kestrin_eng.lng";
}

std::string ViewedContent(const std::function<std::string(const std::string&)>& readFile,
                          const std::string& path) {
  // An empty std::function means no test override was given, so the real file is read.
  if (readFile)
    return readFile(path);
  // The file is read in binary mode so the recorded bytes match the file exactly. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void RemoveViewed(const std::function<void(const std::string&)>& removeFile,
                  const std::string& path) {
  if (removeFile)
    removeFile(path);
  else
    std::remove(path.c_str());
}

FakeHost* FakeHost::Current() {
  return current;
}

FakeHost::FakeHost() : messages_(EnglishMessages()) {
  current = this;
  record_.StructSize = sizeof(PluginStartupInfo);
  // "kestrin" must fit the fixed ModuleName array.
  std::strcpy(record_.ModuleName, "kestrin");
  record_.ModuleNumber = kModuleNumber;
  // Points into rootKey_, so it stays valid while this host lives. Copying is deleted, so no copy
  // can keep a stale pointer.
  record_.RootKey = rootKey_.c_str();
  record_.Dialog = DialogThunk;
  record_.Message = MessageThunk;
  record_.GetMsg = GetMsgThunk;
  record_.SaveScreen = SaveScreenThunk;
  record_.RestoreScreen = RestoreScreenThunk;
  record_.Viewer = ViewerThunk;
  record_.EditorControl = EditorControlThunk;
}

FakeHost::~FakeHost() {
  if (current == this)
    current = nullptr;
}

const std::string& FakeHost::Msg(kestrin::Msg msg) const {
  // at() throws std::out_of_range for a number past the file, unlike OnGetMsg.
  return messages_.at(static_cast<std::size_t>(msg));
}

void FakeHost::SelectLines(const std::vector<std::string>& text) {
  lines.clear();
  for (const auto& t : text)
    lines.push_back({t, 0, -1});
  // Also resets any block type or start line a test changed earlier.
  blockType = 1;
  blockStartLine = 0;
}

std::vector<HostCall> FakeHost::Of(HostCall::Kind kind) const {
  std::vector<HostCall> out;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
               [kind](const HostCall& c) { return c.kind == kind; });
  return out;
}

int FakeHost::OutstandingSnapshots() const {
  return static_cast<int>(liveSnapshots_.size());
}

const char* FakeHost::OnGetMsg(HostModuleNumber module, int msg) {
  HostCall c{HostCall::GetMsg};
  c.moduleNumber = module;
  c.number = msg;
  calls.push_back(c);
  // A number out of range is still recorded, then answered with an empty text.
  if (msg < 0 || msg >= static_cast<int>(messages_.size()))
    return "";
  return messages_[static_cast<std::size_t>(msg)].c_str();
}

int FakeHost::OnMessage(HostModuleNumber module, unsigned flags, const char* help,
                        const char* const* items, int count, int buttons) {
  HostCall c{HostCall::Message};
  c.moduleNumber = module;
  c.flags = flags;
  c.helpIsNull = help == nullptr;
  c.buttons = buttons;
  for (int i = 0; i < count; ++i)
    c.items.emplace_back(items[i] ? items[i] : "(null)");
  calls.push_back(c);
  // A box with no buttons returns -1 without using up a scripted answer. Otherwise the next answer
  // is used, or 0 once the script is empty.
  if (buttons == 0)
    return -1;
  if (boxAnswers.empty())
    return 0;
  const int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

int FakeHost::OnDialog(HostModuleNumber module, int x1, int y1, int x2, int y2, const char* help,
                       FarDialogItem* items, int count) {
  HostCall c{HostCall::Dialog};
  c.moduleNumber = module;
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.helpIsNull = help == nullptr;
  // The items are copied before the answer runs, so dialogItems holds what the module passed, not
  // the answer's edits.
  c.dialogItems.assign(items, items + count);
  int result = dialog_item::Run;
  if (!dialogAnswers.empty()) {
    result = dialogAnswers.front()(items, count);
    dialogAnswers.pop_front();
  } else if (Of(HostCall::Dialog).size() > 50) {
    result = -1;  // a script that never ends the dialog: cancel rather than loop
  }
  c.number = result;
  calls.push_back(std::move(c));
  return result;
}

HostHandle FakeHost::OnSaveScreen(int x1, int y1, int x2, int y2) {
  HostCall c{HostCall::SaveScreen};
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  // Handles are counting integers from 0x1000 cast to pointers and never dereferenced, so each
  // save gets its own handle.
  c.handle = reinterpret_cast<HostHandle>(nextSnapshot_++);
  liveSnapshots_.push_back(c.handle);
  calls.push_back(c);
  return c.handle;
}

void FakeHost::OnRestoreScreen(HostHandle screen) {
  HostCall c{HostCall::RestoreScreen};
  c.handle = screen;
  calls.push_back(c);
  // Every copy of the handle is removed. An unknown or repeated handle is still recorded but
  // changes no count.
  liveSnapshots_.erase(std::remove(liveSnapshots_.begin(), liveSnapshots_.end(), screen),
                       liveSnapshots_.end());
}

int FakeHost::OnViewer(const char* file, const char* title, int x1, int y1, int x2, int y2,
                       unsigned flags) {
  HostCall c{HostCall::Viewer};
  c.path = file ? file : "";
  c.title = title ? title : "";
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  c.flags = flags;
  // The content is captured before any deletion, so the record keeps the file as it was handed
  // over.
  c.fileContent = ViewedContent(readFile, c.path);
  calls.push_back(c);
  // The file is deleted only when both the script switch and the flag are set. The viewer reports
  // success either way.
  if (deleteOnView && (flags & kViewerDeleteOnClose))
    RemoveViewed(removeFile, c.path);
  return 1;
}

int FakeHost::OnEditorControl(int command, void* param) {
  if (command == kEditorGetInfo) {
    calls.push_back(HostCall{HostCall::EditorInfo});
    auto* info = static_cast<EditorInfo*>(param);
    // The other fields hold what an editor has there, none of it the block's.
    info->EditorID = 41;
    info->FileName = "query.sql";
    // Each field gets 900 plus its index (for example Fields[3] = 903), and MoreFields gets 950
    // plus its index.
    for (std::int32_t& field : info->Fields)
      field = 900 + static_cast<std::int32_t>(&field - info->Fields);
    for (std::int32_t& field : info->MoreFields)
      field = 950 + static_cast<std::int32_t>(&field - info->MoreFields);
    info->BlockType = blockType;
    info->BlockStartLine = blockStartLine;
    return 1;
  }
  if (command == kEditorGetString) {
    auto* line = static_cast<EditorGetString*>(param);
    HostCall c{HostCall::EditorLine};
    c.number = line->StringNumber;
    calls.push_back(c);
    // Out-of-range requests are recorded, then return 0 and leave the structure untouched.
    if (line->StringNumber < 0 || line->StringNumber >= static_cast<int>(lines.size()))
      return 0;
    const FakeEditorLine& l = lines[static_cast<std::size_t>(line->StringNumber)];
    // Points into `lines`, so it stays valid only until the test changes or replaces the lines.
    line->StringText = l.text.data();
    line->StringEOL = "";
    line->StringLength = static_cast<int>(l.text.size());
    line->SelStart = l.selStart;
    line->SelEnd = l.selEnd;
    return 1;
  }
  // Any other command returns 0 and is not recorded.
  return 0;
}

}  // namespace kestrin::test
