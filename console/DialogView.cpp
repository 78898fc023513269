/*
 * Shows a module's dialog from its FarDialogItem array on a Screen and changes that array in place
 * as keys arrive. The constructor works out each item's column (centring kDifCenterGroup items row
 * by row), decodes each edit line's text into texts_ with a cursor and scroll in edits_, and picks
 * the first focus. Place sets the dialog's corner, and runs again on every focus change and on
 * Resize. HandleKey sends each key to closing, focus movement, hotkeys or EditKey; EditKey writes
 * text back to the item's Data through StoreText, and check boxes flip the item's Selected.
 * result_ holds the closing button's index or -1, and the item array must outlive the view.
 */
#include "DialogView.h"

#include "DisplayText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace kestrin::console {

namespace {

constexpr int kDiSingleBox = 2;
// An edit line holds at most this many characters, so that the text and its
// terminator fit the item.
constexpr int kMaxFieldLength = kDialogItemTextSize - 1;

// Text up to the first terminator within kDialogItemTextSize bytes; without one, kMaxFieldLength
// bytes.
std::string ItemText(const FarDialogItem& item) {
  const void* end = std::memchr(item.Data, '\0', kDialogItemTextSize);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) -
                                                            static_cast<const char*>(item.Data))
                                 : static_cast<std::size_t>(kMaxFieldLength);
  return std::string(item.Data, length);
}

bool IsBox(int type) {
  return type == kDiDoubleBox || type == kDiSingleBox;
}

}  // namespace

DialogView::DialogView(FarDialogItem* items, int count, int x1, int y1, int x2, int y2,
                       int screenWidth, int screenHeight)
    : items_(items),
      count_(std::max(count, 0)),
      x1_(x1),
      y1_(y1),
      screenWidth_(screenWidth),
      screenHeight_(screenHeight) {
  // With no requested corner, x2 and y2 are the size itself; otherwise the inclusive span.
  // Example: x1 = -1, x2 = 60 and x1 = 5, x2 = 64 both give width 60.
  area_.width = x1 < 0 ? std::max(x2, 1) : std::max(x2 - x1 + 1, 1);
  area_.height = y1 < 0 ? std::max(y2, 1) : std::max(y2 - y1 + 1, 1);

  positions_.resize(static_cast<std::size_t>(count_));
  texts_.resize(static_cast<std::size_t>(count_));
  edits_.resize(static_cast<std::size_t>(count_));
  std::map<int, std::vector<int>> groups;  // row -> the centred items on it, in order
  for (int i = 0; i < count_; ++i) {
    const auto index = static_cast<std::size_t>(i);
    positions_[index] = items_[i].X1;
    if (items_[i].Flags & kDifCenterGroup)
      groups[items_[i].Y1].push_back(i);
    // An edit line starts with its cursor after the last character, scrolled so the cursor shows.
    if (IsEdit(i)) {
      texts_[index] = DecodeText(ItemText(items_[i]));
      edits_[index].cursor = static_cast<int>(texts_[index].size());
      KeepCursorVisible(i);
    }
  }
  // Widths are summed with one space between items and the row is centred. Example: buttons 8 and
  // 10 wide give total 19; in a 60-wide dialog they start at columns 20 and 29.
  for (const auto& [row, members] : groups) {
    int total = 0;
    for (int item : members)
      total += ItemWidth(item) + (total > 0 ? 1 : 0);
    int x = std::max((area_.width - total) / 2, 0);
    for (int item : members) {
      positions_[static_cast<std::size_t>(item)] = x;
      x += ItemWidth(item) + 1;
    }
  }

  // The first item that asks for the focus gets it; without one, the first
  // item that can take it.
  for (int i = 0; i < count_ && focus_ < 0; ++i)
    if (items_[i].Focus != 0 && Focusable(i))
      focus_ = i;
  // When no item is focusable, focus_ stays unset, and HandleKey then only closes the dialog.
  for (int i = 0; i < count_ && focus_ < 0; ++i)
    if (Focusable(i))
      focus_ = i;
  Place();
}

// Only the screen's size changes; the dialog keeps its size and gets a new corner.
void DialogView::Resize(int screenWidth, int screenHeight) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  Place();
}

namespace {

// The dialog's corner along one axis: where the caller put it; else centred,
// or, when the dialog is larger than the screen, at the screen's start and
// moved back as far as the focused item (`itemStart`, `itemSize` within the
// dialog) needs to be on the screen.
int Corner(int requested, int size, int screen, int itemStart, int itemSize) {
  // A caller's position is kept even if it runs off the screen.
  if (requested >= 0)
    return requested;
  if (size <= screen)
    return (screen - size) / 2;
  // Example: a 30-row dialog on 25 rows with the focus on row 27 gets corner -3, so that row lands
  // on screen row 24; the second test keeps the item's start visible when the item itself is
  // larger than the screen.
  int corner = 0;
  if (itemStart + itemSize > screen)
    corner = screen - (itemStart + itemSize);
  if (itemStart + corner < 0)
    corner = -itemStart;
  return corner;
}

}  // namespace

void DialogView::Place() {
  // Without a focus, Place aims at a one-cell item at the dialog's origin.
  int x = 0, width = 1, y = 0;
  if (focus_ >= 0) {
    x = positions_[static_cast<std::size_t>(focus_)];
    width = ItemWidth(focus_);
    y = items_[focus_].Y1;
  }
  area_.x = Corner(x1_, area_.width, screenWidth_, x, width);
  area_.y = Corner(y1_, area_.height, screenHeight_, y, 1);
}

bool DialogView::Focusable(int item) const {
  const int type = items_[item].Type;
  return type == kDiEdit || type == kDiPasswordEdit || type == kDiButton || type == kDiCheckBox;
}

bool DialogView::IsEdit(int item) const {
  return items_[item].Type == kDiEdit || items_[item].Type == kDiPasswordEdit;
}

int DialogView::ItemWidth(int item) const {
  const FarDialogItem& it = items_[item];
  switch (it.Type) {
    case kDiEdit:
    case kDiPasswordEdit:
      return std::max(it.X2 - it.X1 + 1, 1);
    // Buttons add 4 cells for "[ " and " ]"; check boxes add 4 for "[x] ".
    case kDiButton:
    case kDiCheckBox:
      return TextWidth(SplitHotkey(ItemText(it)).shown) + 4;
    default:
      return TextWidth(SplitHotkey(ItemText(it)).shown);
  }
}

void DialogView::KeepCursorVisible(int item) {
  EditState& edit = edits_[static_cast<std::size_t>(item)];
  const int width = ItemWidth(item);
  // Keeps scroll <= cursor < scroll + width. Example: width 10, cursor 15 and scroll 0 give scroll
  // 6.
  if (edit.cursor < edit.scroll)
    edit.scroll = edit.cursor;
  if (edit.cursor >= edit.scroll + width)
    edit.scroll = edit.cursor - width + 1;
}

void DialogView::Draw(Screen& screen) const {
  screen.Fill(area_, Style::Box);
  // The cursor stays hidden unless the focused item shows it again below.
  screen.HideCursor();
  for (int i = 0; i < count_; ++i) {
    const FarDialogItem& item = items_[i];
    const int x = area_.x + positions_[static_cast<std::size_t>(i)];
    const int y = area_.y + item.Y1;
    const bool focused = i == focus_;
    const std::string text = ItemText(item);
    switch (item.Type) {
      case kDiDoubleBox:
      case kDiSingleBox: {
        const Rect frame{x, y, item.X2 - item.X1 + 1, item.Y2 - item.Y1 + 1};
        screen.Frame(frame, item.Type == kDiDoubleBox, Style::Box);
        // The title is centred on the top border, clipped to leave the corners, and only on frames
        // wider than 4.
        if (!text.empty() && frame.width > 4) {
          const std::string title = " " + text + " ";
          const int shown = std::min(TextWidth(title), frame.width - 2);
          screen.PutText(frame.x + (frame.width - shown) / 2, y, title, Style::Box, shown);
        }
        break;
      }
      case kDiText: {
        const HotkeyText label = SplitHotkey(text);
        if (item.Flags & kDifSeparator) {
          // Across the frame the line lies in, joining its borders.
          int left = area_.x;
          int right = area_.x + area_.width - 1;
          for (int b = 0; b < count_; ++b) {
            const FarDialogItem& box = items_[b];
            if (IsBox(box.Type) && item.Y1 > box.Y1 && item.Y1 < box.Y2) {
              left = area_.x + box.X1;
              right = area_.x + box.X2;
              break;
            }
          }
          screen.Separator(left, right, y, Style::Box);
          if (!label.shown.empty()) {
            const std::string shown = " " + label.shown + " ";
            screen.PutText(left + (right - left + 1 - TextWidth(shown)) / 2, y, shown, Style::Box);
          }
        } else {
          PutHotkeyText(screen, x, y, label, Style::Box, Style::BoxHotkey);
        }
        break;
      }
      case kDiEdit:
      case kDiPasswordEdit: {
        const auto index = static_cast<std::size_t>(i);
        const EditState& edit = edits_[index];
        const int width = ItemWidth(i);
        const Style look = focused ? Style::FieldFocus : Style::Field;
        screen.Fill(Rect{x, y, width, 1}, look);
        std::u32string shown = texts_[index].substr(
            std::min(static_cast<std::size_t>(edit.scroll), texts_[index].size()));
        // A password shows one '*' per character, so its length stays visible.
        if (item.Type == kDiPasswordEdit)
          shown.assign(shown.size(), U'*');
        for (int c = 0; c < width && c < static_cast<int>(shown.size()); ++c)
          screen.PutCode(x + c, y, shown[static_cast<std::size_t>(c)], look);
        // The cursor column is relative to the scrolled text.
        if (focused)
          screen.ShowCursor(x + edit.cursor - edit.scroll, y);
        break;
      }
      case kDiButton: {
        const HotkeyText label = SplitHotkey(text);
        const Style look = focused ? Style::BoxFocus : Style::Box;
        const bool isDefault = item.DefaultButton != 0;
        // The default button is drawn in braces, others in brackets.
        screen.PutText(x, y, isDefault ? "{ " : "[ ", look);
        PutHotkeyText(screen, x + 2, y, label, look, focused ? look : Style::BoxHotkey);
        screen.PutText(x + 2 + TextWidth(label.shown), y, isDefault ? " }" : " ]", look);
        if (focused)
          screen.ShowCursor(x + 2, y);
        break;
      }
      case kDiCheckBox: {
        const HotkeyText label = SplitHotkey(text);
        const Style look = focused ? Style::BoxFocus : Style::Box;
        screen.PutText(x, y, item.Selected ? "[x] " : "[ ] ", look);
        PutHotkeyText(screen, x + 4, y, label, look, focused ? look : Style::BoxHotkey);
        if (focused)
          screen.ShowCursor(x + 1, y);
        break;
      }
      default:
        break;  // item types the host does not draw
    }
  }
}

void DialogView::SetFocus(int item) {
  focus_ = item;
  // Entering an edit line puts its cursor at the end.
  if (IsEdit(item)) {
    EditState& edit = edits_[static_cast<std::size_t>(item)];
    edit.cursor = static_cast<int>(texts_[static_cast<std::size_t>(item)].size());
    KeepCursorVisible(item);
  }
  // Placed again so a dialog larger than the screen brings the new focus into view.
  Place();
}

void DialogView::MoveFocus(int step) {
  if (focus_ < 0)
    return;
  for (int n = 1; n <= count_; ++n) {
    // The double modulo keeps negative steps in range: focus 0, step -1, count 5 gives 4. If
    // nothing else is focusable, the loop comes back to the current item.
    const int candidate = ((focus_ + step * n) % count_ + count_) % count_;
    if (Focusable(candidate)) {
      SetFocus(candidate);
      return;
    }
  }
}

void DialogView::StoreText(int item, const std::u32string& text) {
  std::string bytes;
  // Encoded one character at a time, stopping before any character that would pass kMaxFieldLength
  // bytes, so Data holds whole characters and room for the terminator.
  for (const char32_t code : text) {
    const std::string one = EncodeText(std::u32string_view(&code, 1));
    if (bytes.size() + one.size() > static_cast<std::size_t>(kMaxFieldLength))
      break;  // never half a character
    bytes += one;
  }
  std::memcpy(items_[item].Data, bytes.data(), bytes.size());
  items_[item].Data[bytes.size()] = '\0';
}

// The editing keys of an edit line. Returns false for a key that is not one.
bool DialogView::EditKey(int item, const Key& key) {
  const auto index = static_cast<std::size_t>(item);
  std::u32string& text = texts_[index];
  EditState& edit = edits_[index];
  const int length = static_cast<int>(text.size());
  switch (key.code) {
    case KeyCode::Char: {
      const char32_t character = CharacterOf(key);
      // A full field refuses the character but still reports the key as handled.
      if (static_cast<int>(EncodeText(text).size() +
                           EncodeText(std::u32string(1, character)).size()) > kMaxFieldLength)
        return true;  // full: the character is refused
      text.insert(static_cast<std::size_t>(edit.cursor), 1, character);
      ++edit.cursor;
      break;
    }
    case KeyCode::Left:
      edit.cursor = std::max(edit.cursor - 1, 0);
      break;
    case KeyCode::Right:
      edit.cursor = std::min(edit.cursor + 1, length);
      break;
    case KeyCode::Home:
      edit.cursor = 0;
      break;
    case KeyCode::End:
      edit.cursor = length;
      break;
    case KeyCode::Backspace:
      if (edit.cursor > 0) {
        text.erase(static_cast<std::size_t>(edit.cursor - 1), 1);
        --edit.cursor;
      }
      break;
    case KeyCode::Delete:
      if (edit.cursor < length)
        text.erase(static_cast<std::size_t>(edit.cursor), 1);
      break;
    case KeyCode::ClearField:
      text.clear();
      edit.cursor = 0;
      edit.scroll = 0;
      break;
    default:
      return false;
  }
  // Every handled key writes the text back into the item at once, so the item holds the typed text
  // whether the dialog is confirmed or cancelled.
  StoreText(item, text);
  KeepCursorVisible(item);
  return true;
}

bool DialogView::Hotkey(char32_t character) {
  // Matching ignores case; a character with no lower-case letter form is not a hotkey.
  const char32_t wanted = LowerLetter(character);
  if (wanted == U'\0')
    return false;
  for (int i = 0; i < count_; ++i) {
    const int type = items_[i].Type;
    if ((type != kDiButton && type != kDiCheckBox) ||
        SplitHotkey(ItemText(items_[i])).hotkey != wanted)
      continue;
    SetFocus(i);
    // A button's hotkey closes the dialog with that button; a check box's toggles it and leaves
    // the dialog open. Only the first matching item reacts.
    if (type == kDiButton) {
      result_ = i;
      return true;
    }
    items_[i].Selected = items_[i].Selected ? 0 : 1;
    return false;
  }
  return false;
}

int DialogView::DefaultButton() const {
  for (int i = 0; i < count_; ++i)
    if (items_[i].DefaultButton != 0)
      return i;
  // Without a default button, the focused item is the result, which is -1 when nothing can take
  // the focus.
  return focus_;
}

// Returns true when the dialog closes, with result_ set. Enter presses a focused button, otherwise
// the default button.
bool DialogView::HandleKey(const Key& key) {
  if (focus_ < 0) {
    // Nothing can take the focus: only closing is possible.
    if (key.code == KeyCode::Escape || key.code == KeyCode::Interrupt) {
      result_ = -1;
      return true;
    }
    if (key.code == KeyCode::Enter) {
      result_ = DefaultButton();
      return true;
    }
    return false;
  }
  const int type = items_[focus_].Type;
  switch (key.code) {
    case KeyCode::Escape:
    case KeyCode::Interrupt:
      result_ = -1;
      return true;
    case KeyCode::Enter:
      result_ = type == kDiButton ? focus_ : DefaultButton();
      return true;
    case KeyCode::Tab:
    case KeyCode::Down:
      MoveFocus(1);
      return false;
    case KeyCode::BackTab:
    case KeyCode::Up:
      MoveFocus(-1);
      return false;
    case KeyCode::Alt:
      return Hotkey(CharacterOf(key));
    default:
      break;
  }
  // An edit line takes every other key, so Left and Right move its cursor and letters are typed
  // rather than used as hotkeys.
  if (IsEdit(focus_)) {
    EditKey(focus_, key);
    return false;
  }
  switch (key.code) {
    case KeyCode::Left:
      MoveFocus(-1);
      return false;
    case KeyCode::Right:
      MoveFocus(1);
      return false;
    // On other items a space presses a button or toggles a check box, and any other character
    // works as a hotkey without Alt.
    case KeyCode::Char:
      if (key.ch == ' ') {
        if (type == kDiButton) {
          result_ = focus_;
          return true;
        }
        if (type == kDiCheckBox)
          items_[focus_].Selected = items_[focus_].Selected ? 0 : 1;
        return false;
      }
      return Hotkey(CharacterOf(key));
    default:
      return false;
  }
}

}  // namespace kestrin::console
