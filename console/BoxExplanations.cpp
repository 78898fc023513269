#include "BoxExplanations.h"

#include <array>
#include <cstdlib>

#include "BlockCapture.h"
#include "oracle/ClientLibrary.h"
#include "platform/posix/PosixPlatform.h"

namespace kestrin::console {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

BoxExplanations::BoxExplanations(std::vector<std::string> messages, const EditorText& editor,
                                 bool scripted, ClientCheck clientCheck)
    : messages_(std::move(messages)),
      editor_(editor),
      scripted_(scripted),
      clientCheck_(std::move(clientCheck)) {}

void BoxExplanations::DialogClosed(const DialogValues& values, bool confirmed) {
  if (!confirmed)
    return;
  skipSymbols_ = values.skipSymbols.value_or("");
  comments_ = values.comments.value_or("");
  passwordEmpty_ = values.password.value_or("").empty();
}

bool BoxExplanations::Holds(const MessageBoxSpec& box, int msg, bool prefix) const {
  if (msg < 0 || msg >= static_cast<int>(messages_.size()))
    return false;
  const std::string& text = messages_[static_cast<std::size_t>(msg)];
  if (text.empty())
    return false;
  for (const std::string& line : box.lines)
    if (prefix ? line.compare(0, text.size(), text) == 0 : line == text)
      return true;
  return false;
}

std::vector<std::string> BoxExplanations::AfterBox(const MessageBoxSpec& box) {
  std::vector<std::string> lines;
  if (Holds(box, kMsgLogonErrorHeader, true)) {
    if (clientCheck_ && !clientCheck_())
      lines.push_back(NoClientExplanation());
    else if (scripted_ && passwordEmpty_)
      lines.push_back(
          "kestrin: no password was given: set KESTRIN_PASSWORD (with --yes the password is "
          "asked for only when there is a terminal to ask on)");
  } else if (Holds(box, kMsgOracleErrorHeader, false)) {
    const CapturedBlock block = CaptureBlock(editor_, skipSymbols_, comments_);
    if (block.kind == CapturedBlock::Kind::Captured)
      lines.push_back("kestrin: the statement as sent: " + block.statement);
  } else if (Holds(box, kMsgStatementTooLong, false)) {
    const CapturedBlock block = CaptureBlock(editor_, skipSymbols_, comments_);
    if (block.kind == CapturedBlock::Kind::TooLong)
      lines.push_back(TooLongExplanation(block));
  }
  for (const std::string& line : lines)
    given_.push_back(line);
  return lines;
}

bool ClientLibraryFound() {
  PosixPlatform platform;
  ClientLibrary library(platform);
  BoundCalls calls;
  std::array<char, 1024> reason{};
  const bool found = library.Bind(calls, reason.data(), reason.size());
  library.Release();
  return found;
}

std::string NoClientExplanation() {
  const std::string named = Variable("KESTRIN_OCI_LIBRARY");
  std::string places;
  if (!named.empty()) {
    places = "tried " + named;
  } else {
    const std::string path = Variable("LD_LIBRARY_PATH");
    const std::string home = Variable("ORACLE_HOME");
    places = "tried libclntsh.so and its versioned names on LD_LIBRARY_PATH (" +
             (path.empty() ? std::string("not set") : path) +
             ") and the system's library path, then " +
             (home.empty() ? std::string("$ORACLE_HOME/lib (ORACLE_HOME not set)") : home + "/lib");
  }
  return "kestrin: no usable Oracle client library (" + places +
         "): name an Instant Client's libclntsh.so with --oci-library=PATH, or give "
         "--oci-library=installed with its folder on LD_LIBRARY_PATH or ORACLE_HOME set; "
         "without --oci-library (or KESTRIN_OCI_LIBRARY) kestrin uses the demo database";
}

}  // namespace kestrin::console
