// The lines the console host adds after some of the module's boxes, so that
// the user knows what to do next. The boxes themselves stay the module's:
//
// - Oracle refused a statement: the statement as the module captured and
//   sent it (made again by the module's own capture, BlockCapture);
// - the statement is too long: its length and the limit;
// - the logon failed because no client library could be loaded: where the
//   host looked, what to set, and that the demo database is the default;
// - the logon failed on a run without a terminal and without a password:
//   how to give one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ConsoleHost.h"
#include "EditorText.h"

namespace kestrin::console {

class BoxExplanations : public HostObserver {
 public:
  // Whether an Oracle client library can be bound as the module binds one;
  // `false` with nothing loaded when none can.
  using ClientCheck = std::function<bool()>;

  // `messages`: the language file's texts the module's boxes are made of;
  // `editor`: the edited file, which must outlive this; `scripted`: the
  // dialog is confirmed without a terminal (--yes, or no terminal).
  BoxExplanations(std::vector<std::string> messages, const EditorText& editor, bool scripted,
                  ClientCheck clientCheck);

  void DialogClosed(const DialogValues& values, bool confirmed) override;
  std::vector<std::string> AfterBox(const MessageBoxSpec& box) override;

  // Every line given so far, in order.
  const std::vector<std::string>& Given() const { return given_; }

 private:
  bool Holds(const MessageBoxSpec& box, int msg, bool prefix) const;

  std::vector<std::string> messages_;
  const EditorText& editor_;
  bool scripted_;
  ClientCheck clientCheck_;
  std::string skipSymbols_;
  std::string comments_;
  bool passwordEmpty_ = true;
  std::vector<std::string> given_;
};

// Binds the client library the module would bind, with the module's own
// loader, and lets it go again. True when one was found.
bool ClientLibraryFound();

// The one line said when no client library can be found: the places tried,
// what to set, and that the demo database is the default.
std::string NoClientExplanation();

}  // namespace kestrin::console
