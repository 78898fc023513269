/*
 * Turns the Message service's item list into a framed box, lays it out for a screen, draws it and
 * answers it from keys. MakeMessageBox splits the items into a spec. LayOut measures the title,
 * lines and buttons and wraps the lines to an inner width, and DrawBox paints the frame, title,
 * rows and button row. MessageBoxView keeps the spec and its last layout and redoes the layout on
 * Resize, while HandleKey moves the focus and records the answer. RenderMessageBox runs the same
 * LayOut and DrawBox on a screen exactly the frame's size.
 */
#include "MessageBox.h"

#include "DisplayText.h"

#include <algorithm>
#include <cctype>

namespace kestrin::console {

namespace {

// The box's parts around its text: two cells of margin, the frame and one cell
// of padding on each side; one row of margin and the frame above and below.
constexpr int kSideMargin = 2;
constexpr int kTopMargin = 1;
// Eight cells around the inner width: on each side two of margin, one of frame and one of padding,
// so an inner width of 30 gives an area 38 wide.
constexpr int kChromeWidth = 2 * (kSideMargin + 2);
constexpr int kChromeHeight = 2 * (kTopMargin + 1);

constexpr unsigned kWarningFlag = 0x1;
constexpr unsigned kLeftAlignFlag = 0x10;

int ButtonWidth(const HotkeyText& button) {
  return TextWidth(button.shown) + 4;  // "[ " and " ]"
}

// One blank goes between buttons: "OK" and "Cancel" take 6 + 1 + 10 = 17 cells.
int ButtonRowWidth(const std::vector<HotkeyText>& buttons) {
  int width = 0;
  for (const HotkeyText& button : buttons)
    width += ButtonWidth(button) + (width > 0 ? 1 : 0);
  return width;
}

// Breaks `line` into rows of at most `width` cells, at the last blank that
// fits where there is one.
void Wrap(std::string_view line, int width, std::vector<std::string>& rows) {
  // Counts decoded characters. A width below 1 is taken as 1, so each pass of the loop removes at
  // least one character.
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::u32string rest = DecodeText(line);
  if (rest.size() <= limit || line == kSeparatorItem) {
    rows.emplace_back(line);
    return;
  }
  while (rest.size() > limit) {
    // The blank may sit at index `limit` itself, which gives a full row. Example, width 5 on "abc
    // def ghi": the blank at 3 gives "abc", then "def", then "ghi".
    std::size_t cut = rest.rfind(U' ', limit);
    if (cut == std::u32string::npos || cut == 0)
      cut = limit;
    rows.push_back(EncodeText(rest.substr(0, cut)));
    rest.erase(0, cut);
    while (!rest.empty() && rest.front() == U' ')
      rest.erase(0, 1);
  }
  if (!rest.empty())
    rows.push_back(EncodeText(rest));
}

struct Layout {
  std::vector<std::string> rows;
  std::vector<HotkeyText> buttons;
  int innerWidth = 0;
};

Layout LayOut(const MessageBoxSpec& request, int maxInnerWidth) {
  Layout layout;
  for (const std::string& button : request.buttons)
    layout.buttons.push_back(SplitHotkey(button));
  // The widest of the button row, the title with its blank on each side, and each line as given.
  // Separators span the frame and do not count.
  int wanted = ButtonRowWidth(layout.buttons);
  if (!request.title.empty())
    wanted = std::max(wanted, TextWidth(request.title) + 2);
  for (const std::string& line : request.lines)
    if (line != kSeparatorItem)
      wanted = std::max(wanted, TextWidth(line));
  // Only lines are wrapped to the clamped width; the title is cut to it when drawn.
  layout.innerWidth = std::clamp(wanted, 1, std::max(maxInnerWidth, 1));
  for (const std::string& line : request.lines)
    Wrap(line, layout.innerWidth, layout.rows);
  return layout;
}

int RowCount(const Layout& layout) {
  return static_cast<int>(layout.rows.size()) + (layout.buttons.empty() ? 0 : 1);
}

// Draws the box with its frame at `frame`; the margin, when there is one, is
// the caller's fill.
void DrawBox(Screen& screen, const MessageBoxSpec& request, const Layout& layout, const Rect& frame,
             int focus) {
  const Style style = request.warning ? Style::Warning : Style::Box;
  const Style hotkey = request.warning ? Style::WarningHotkey : Style::BoxHotkey;
  const Style focused = request.warning ? Style::WarningFocus : Style::BoxFocus;
  screen.Fill(frame, style);
  screen.Frame(frame, true, style);
  const int left = frame.x + 2;
  const int width = layout.innerWidth;
  if (!request.title.empty()) {
    const std::string title = " " + request.title + " ";
    const int shown = std::min(TextWidth(title), width);
    screen.PutText(left + (width - shown) / 2, frame.y, title, style, shown);
  }
  int y = frame.y + 1;
  for (const std::string& row : layout.rows) {
    if (row == kSeparatorItem) {
      screen.Separator(frame.x, frame.x + frame.width - 1, y, style);
    } else {
      const int size = TextWidth(row);
      const int x = request.leftAligned ? left : left + (width - size) / 2;
      screen.PutText(x, y, row, style, width);
    }
    ++y;
  }
  if (layout.buttons.empty())
    return;
  // The button row is centred as a whole; a focus of -1 highlights no button.
  int x = left + (width - ButtonRowWidth(layout.buttons)) / 2;
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    const HotkeyText& button = layout.buttons[i];
    const bool isFocused = static_cast<int>(i) == focus;
    const Style look = isFocused ? focused : style;
    screen.PutText(x, y, "[ ", look);
    PutHotkeyText(screen, x + 2, y, button, look, isFocused ? focused : hotkey);
    screen.PutText(x + 2 + TextWidth(button.shown), y, " ]", look);
    x += ButtonWidth(button) + 1;
  }
}

}  // namespace

MessageBoxSpec MakeMessageBox(unsigned flags, const char* const* items, int count, int buttons) {
  MessageBoxSpec request;
  request.warning = (flags & kWarningFlag) != 0;
  request.leftAligned = (flags & kLeftAlignFlag) != 0;
  if (items == nullptr || count < 1)
    return request;
  // At most count-1 buttons, so item 0 stays the title: count 5 with 2 buttons gives lines from
  // items 1 and 2 and buttons from 3 and 4.
  buttons = std::clamp(buttons, 0, count - 1);
  auto text = [&](int i) { return std::string(items[i] ? items[i] : ""); };
  request.title = text(0);
  for (int i = 1; i < count - buttons; ++i)
    request.lines.push_back(text(i));
  for (int i = count - buttons; i < count; ++i)
    request.buttons.push_back(text(i));
  return request;
}

MessageBoxView::MessageBoxView(MessageBoxSpec request, int screenWidth, int screenHeight)
    : spec_(std::move(request)) {
  Resize(screenWidth, screenHeight);
}

void MessageBoxView::Resize(int screenWidth, int screenHeight) {
  const Layout layout = LayOut(spec_, screenWidth - kChromeWidth);
  rows_ = layout.rows;
  buttons_ = layout.buttons;
  innerWidth_ = layout.innerWidth;
  area_.width = innerWidth_ + kChromeWidth;
  area_.height = RowCount(layout) + kChromeHeight;
  area_.x = std::max((screenWidth - area_.width) / 2, 0);
  // A box taller than the screen that has buttons puts its bottom margin row just below the
  // screen. Its bottom frame row is then the screen's last and its top rows go off the screen:
  // height 30 on 24 rows gives y = -5.
  if (area_.height <= screenHeight)
    area_.y = (screenHeight - area_.height) / 2;
  else if (buttons_.empty())
    area_.y = 0;
  else
    area_.y = screenHeight - area_.height + kTopMargin;  // the buttons and the frame below them
}

void MessageBoxView::Draw(Screen& screen) const {
  screen.Fill(area_, spec_.warning ? Style::Warning : Style::Box);
  const Rect frame{area_.x + kSideMargin, area_.y + kTopMargin, area_.width - 2 * kSideMargin,
                   area_.height - 2 * kTopMargin};
  DrawBox(screen, spec_, Layout{rows_, buttons_, innerWidth_}, frame, focus_);
  int y = area_.y + area_.height;
  for (const std::string& note : notes_) {
    std::vector<std::string> rows;
    Wrap(note, screen.Width(), rows);
    for (const std::string& row : rows) {
      if (y >= screen.Height())
        break;
      screen.Fill(Rect{0, y, screen.Width(), 1}, Style::EditorBar);
      screen.PutText(0, y, row, Style::EditorBar, screen.Width());
      ++y;
    }
  }
  screen.HideCursor();
}

bool MessageBoxView::HandleKey(const Key& key) {
  const int count = static_cast<int>(buttons_.size());
  // A box without buttons answers no key, Escape included.
  if (count == 0)
    return false;
  switch (key.code) {
    case KeyCode::Left:
    case KeyCode::Up:
    case KeyCode::BackTab:
      // Focus wraps around: with three buttons, going back from 0 reaches 2.
      focus_ = (focus_ + count - 1) % count;
      return false;
    case KeyCode::Right:
    case KeyCode::Down:
    case KeyCode::Tab:
      focus_ = (focus_ + 1) % count;
      return false;
    case KeyCode::Enter:
      result_ = focus_;
      return true;
    case KeyCode::Escape:
    case KeyCode::Interrupt:
      result_ = -1;
      return true;
    case KeyCode::Char:
    case KeyCode::Alt: {
      if (key.ch == ' ') {
        result_ = focus_;
        return true;
      }
      // Matching is case-insensitive through LowerLetter. The first button with the letter wins
      // and takes the focus, and a '\0' matches none.
      const char32_t wanted = LowerLetter(CharacterOf(key));
      for (int i = 0; i < count; ++i) {
        if (buttons_[static_cast<std::size_t>(i)].hotkey == wanted && wanted != '\0') {
          focus_ = i;
          result_ = i;
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

std::vector<std::string> RenderMessageBox(const MessageBoxSpec& request, bool utf8) {
  // Without a screen there is no width to keep within: no line is wrapped.
  const Layout layout = LayOut(request, 1 << 16);
  // The frame without the margin: inner width plus frame and padding on each side, and the text
  // and button rows plus the two frame rows. Focus -1 below leaves every button plain.
  Screen screen(layout.innerWidth + 4, RowCount(layout) + 2);
  DrawBox(screen, request, layout, Rect{0, 0, screen.Width(), screen.Height()}, -1);
  return screen.Rows(utf8);
}

}  // namespace kestrin::console
