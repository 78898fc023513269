#include "Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cwchar>

#include "DisplayText.h"

#include "SignalCleanup.h"

namespace kestrin::console {

namespace {

// The modes the terminal had before it was opened.
struct termios gSavedModes {};

// Taking the terminal: the window's title pushed, the alternate screen, the
// cursor hidden, the screen cleared. Giving it back undoes each of them.
constexpr char kTake[] = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";

// The writing end of the size-change pipe, for the SIGWINCH handler; -1 when
// no terminal is open.
volatile sig_atomic_t gResizeWrite = -1;
struct sigaction gPreviousWinch {};

void OnWinch(int) {
  const int savedErrno = errno;
  const int fd = gResizeWrite;
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);  // a full pipe has said it already
  }
  errno = savedErrno;
}

const char* StyleCode(Style style, bool colour) {
  if (colour) {
    switch (style) {
      case Style::Editor:
        return "\x1b[0;37;44m";
      case Style::EditorBlock:
      case Style::EditorBar:
        return "\x1b[0;30;46m";
      case Style::Box:
        return "\x1b[0;30;47m";
      case Style::BoxHotkey:
        return "\x1b[0;1;34;47m";
      case Style::BoxFocus:
      case Style::Field:
      case Style::FieldFocus:
        return "\x1b[0;30;46m";
      case Style::Warning:
        return "\x1b[0;1;37;41m";
      case Style::WarningHotkey:
        return "\x1b[0;1;33;41m";
      case Style::WarningFocus:
        return "\x1b[0;30;47m";
    }
  }
  switch (style) {
    case Style::Editor:
    case Style::Box:
    case Style::WarningFocus:
      return "\x1b[0m";
    case Style::EditorBlock:
    case Style::EditorBar:
    case Style::BoxFocus:
    case Style::Warning:
      return "\x1b[0;7m";
    case Style::BoxHotkey:
    case Style::Field:
    case Style::FieldFocus:
      return "\x1b[0;4m";
    case Style::WarningHotkey:
      return "\x1b[0;7;4m";
  }
  return "\x1b[0m";
}

}  // namespace

Terminal::~Terminal() {
  Close();
}

bool Terminal::Open(bool utf8, bool colour) {
  if (fd_ >= 0)
    return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct termios modes {};
  int pipeFds[2] = {-1, -1};
  if (::tcgetattr(fd, &modes) != 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  gSavedModes = modes;
  fd_ = fd;
  resizeFd_ = pipeFds[0];
  resized_ = false;
  gResizeWrite = pipeFds[1];
  struct sigaction winch {};
  winch.sa_handler = OnWinch;
  winch.sa_flags = SA_RESTART;
  sigemptyset(&winch.sa_mask);
  ::sigaction(SIGWINCH, &winch, &gPreviousWinch);
  WatchTerminal(fd_, gSavedModes, kLeave);
  TakeRaw();
  utf8_ = utf8;
  colour_ = colour;
  ReadSize();
  shownValid_ = false;
  Write(kTake);
  return true;
}

void Terminal::TakeRaw() {
  struct termios modes = gSavedModes;
  ::cfmakeraw(&modes);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSAFLUSH, &modes);
}

void Terminal::ReadSize() {
  struct winsize size {};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width_ = size.ws_col;
    height_ = size.ws_row;
  }
}

void Terminal::SetTitle(const std::string& title) {
  std::string shown;
  for (char ch : title)
    shown.push_back(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch);
  title_ = "\x1b]2;" + shown + "\x07";
  Write(title_);
}

void Terminal::Close() {
  if (fd_ < 0)
    return;
  Write(kLeave);
  ::tcsetattr(fd_, TCSAFLUSH, &gSavedModes);
  ForgetTerminal();
  ::sigaction(SIGWINCH, &gPreviousWinch, nullptr);
  const int resizeWrite = gResizeWrite;
  gResizeWrite = -1;
  ::close(resizeWrite);
  ::close(resizeFd_);
  resizeFd_ = -1;
  ::close(fd_);
  fd_ = -1;
}

void Terminal::Suspend() {
  if (fd_ < 0)
    return;
  Write(kLeave);
  ::tcsetattr(fd_, TCSAFLUSH, &gSavedModes);
  // Given back as it was: whoever takes it now (the pager) gives it back.
  ForgetTerminal();
}

void Terminal::Resume() {
  if (fd_ < 0)
    return;
  WatchTerminal(fd_, gSavedModes, kLeave);
  TakeRaw();
  pending_.clear();
  ReadSize();
  shownValid_ = false;
  Write(kTake + title_);
}

void Terminal::Write(const std::string& text) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

void Terminal::Show(const Screen& screen) {
  if (fd_ < 0)
    return;
  const bool sameSize =
      shownValid_ && shown_.Width() == screen.Width() && shown_.Height() == screen.Height();
  std::string out = "\x1b[?25l";
  if (!sameSize)
    out += "\x1b[0m\x1b[2J";  // a new size: nothing of the old layout may stay
  for (int y = 0; y < screen.Height(); ++y) {
    bool changed = !sameSize;
    for (int x = 0; x < screen.Width() && !changed; ++x)
      changed = !(screen.At(x, y) == shown_.At(x, y));
    if (!changed)
      continue;
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    const char* current = nullptr;
    for (int x = 0; x < screen.Width(); ++x) {
      const Cell cell = screen.At(x, y);
      const char* code = StyleCode(cell.style, colour_);
      if (code != current) {
        out += code;
        current = code;
      }
      if (cell.glyph != Glyph::None) {
        if (utf8_)
          out += Utf8Glyph(cell.glyph);
        else
          out += AsciiGlyph(cell.glyph);
      } else if (cell.ch >= 0x80) {
        // A character of the edited text or a message: drawn as itself on a
        // UTF-8 terminal when it takes one column there; anything else (a
        // byte of another code page, a wide or combining character) as '?',
        // so that every cell stays one column.
        if (utf8_ && Utf8Text() && ::wcwidth(static_cast<wchar_t>(cell.ch)) == 1)
          AppendUtf8(cell.ch, out);
        else
          out += '?';
      } else {
        out += static_cast<char>(cell.ch);
      }
    }
  }
  out += "\x1b[0m";
  if (screen.CursorVisible())
    out += "\x1b[" + std::to_string(screen.CursorY() + 1) + ";" +
           std::to_string(screen.CursorX() + 1) + "H\x1b[?25h";
  Write(out);
  shown_ = screen;
  shownValid_ = true;
}

// Waits at most `timeoutMs` (-1: until something comes) for the terminal to
// send something, which is added to what is pending, or for its size to
// change.
Terminal::Wait Terminal::Fill(int timeoutMs) {
  struct pollfd waits[2] = {{fd_, POLLIN, 0}, {resizeFd_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(waits, 2, timeoutMs);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return Wait::Gone;
    if (ready == 0)
      return Wait::Timeout;
    if (waits[1].revents & POLLIN) {
      char drained[64];
      while (::read(resizeFd_, drained, sizeof drained) > 0) {
      }
      resized_ = true;
      return Wait::Resized;
    }
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return Wait::Gone;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return Wait::Input;
  }
}

bool Terminal::ReadKey(Key& key) {
  if (fd_ < 0)
    return false;
  for (;;) {
    if (resized_) {
      resized_ = false;
      ReadSize();
      key = Key{KeyCode::Resize};
      return true;
    }
    if (pending_.empty()) {
      if (Fill(-1) == Wait::Gone)
        return false;
      continue;
    }
    std::size_t used = DecodeKey(pending_, false, key);
    if (used == 0) {
      // The start of a sequence: the rest follows at once or not at all (a
      // lone Esc).
      const Wait more = Fill(50);
      if (more == Wait::Input || more == Wait::Resized)
        continue;
      used = DecodeKey(pending_, true, key);
    }
    pending_.erase(0, used);
    return true;
  }
}

}  // namespace kestrin::console
