// The terminal the console host draws on when it runs interactively: the
// controlling terminal in raw mode on its alternate screen, showing copies of
// the screen model and reading keys. A change of the terminal's size
// (SIGWINCH) comes as the Resize key. Closing it gives the user back the
// terminal as it was; so does a signal that ends the program while it is open,
// once InstallSignalCleanup has been called.
//
// The host reaches a terminal through its size, Show and ReadKey, which a
// test's terminal replaces.
#pragma once

#include <string>

#include "Keys.h"
#include "Screen.h"

namespace kestrin::console {

class Terminal {
 public:
  Terminal() = default;
  virtual ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Opens the controlling terminal, puts it in raw mode and switches to the
  // alternate screen. `utf8` draws lines with box-drawing characters (else
  // ASCII), `colour` draws the styles in colour (else plain and reverse
  // video). Returns false, changing nothing, when there is no terminal.
  bool Open(bool utf8, bool colour);
  // Leaves the alternate screen and restores the terminal's modes. Safe to
  // call when not open.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Names the terminal's window (the title the terminal had is given back
  // when it is closed, where the terminal keeps titles on a stack).
  void SetTitle(const std::string& title);

  // Gives the terminal back for a while (to the pager), and takes it again;
  // after Resume the size is read afresh and the next Show redraws
  // everything.
  void Suspend();
  void Resume();

  // The terminal's size as last read: when it was opened or resumed, and at
  // each Resize key (80 by 25 when it does not say).
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }

  // Shows `screen`: the rows that differ from what is shown are redrawn, then
  // the cursor is placed or hidden.
  virtual void Show(const Screen& screen);

  // Waits for one key; a change of size is the Resize key, after which
  // Width and Height give the new size. Returns false when the terminal is
  // gone.
  virtual bool ReadKey(Key& key);

 private:
  enum class Wait { Input, Resized, Timeout, Gone };

  void Write(const std::string& text);
  Wait Fill(int timeoutMs);
  void ReadSize();
  void TakeRaw();

  int fd_ = -1;
  int resizeFd_ = -1;  // the reading end of the size-change pipe
  bool resized_ = false;
  int width_ = 80;
  int height_ = 25;
  bool utf8_ = false;
  bool colour_ = true;
  bool shownValid_ = false;
  Screen shown_{1, 1};
  std::string title_;    // the sequence that sets the window's title
  std::string pending_;  // bytes read and not yet decoded
};

}  // namespace kestrin::console
