// The single-line field editor: insert or overtype (shared by all fields),
// cursor keys, Backspace and Del, the mouse buttons as ENTER and ESC, and the
// running clock on the title band while it waits.
#include "tx66/toolkit/editfield.h"

#include <algorithm>

#include "platform/keys.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

// The bottom scan line of the cursor on the colour adapter the program draws on.
constexpr int kCursorBottom = 7;

// Insert mode shows a half block, overtype an underline.
void SetCursorShape(Toolkit& tk) {
  if (tk.InsertMode)
    tk.m.Video().SetCursorShape(kCursorBottom / 2, kCursorBottom);
  else
    tk.m.Video().SetCursorShape(kCursorBottom - 1, kCursorBottom);
}

// The field being edited: its row and columns and the work buffer of exactly
// width characters.
struct Field {
  int row;
  int firstCol;
  int width;
  std::string buf;

  int Column(int pos) const { return firstCol + pos - 1; }
  // Reprints the field from pos to its end at the cursor's print colours.
  void ReprintFrom(Toolkit& tk, int pos) const {
    Locate(tk, row, Column(pos));
    Print(tk, buf.substr(pos - 1));
  }
  // Removes the character at pos; a blank enters at the end.
  void RemoveAt(int pos) {
    buf.erase(pos - 1, 1);
    buf.push_back(' ');
  }
};

// Waits for a key or a button press with the clock running; the cursor and the
// field's print colours are put back after every clock update. Answers the key
// code: left press ENTER, right press ESC (the right button winning).
int16_t NextKey(Toolkit& tk, int attribute) {
  for (;;) {
    const VideoMemory::Cursor noted = tk.m.Video().GetCursor();
    CLOCK(tk, 3);
    Locate(tk, noted.row, noted.col);
    SetPrintColours(tk, attribute % 16, attribute / 16);
    std::optional<KeyStroke> key = ReadKey(tk);
    int left = 0, right = 0;
    MousePressCounts(tk, left, right);
    if (right) return 27;
    if (left) return 13;
    if (key) return KeyCodeOf(*key);
    tk.m.Idle(UntilNextSecond(tk));
  }
}

}  // namespace

void EditField(Toolkit& tk, std::string& text, int firstCol, int lastCol, int16_t& key,
               const std::string& refused) {
  const VideoMemory::Cursor start = tk.m.Video().GetCursor();
  Field f{start.row, firstCol, std::max(lastCol - firstCol + 1, 1), {}};
  f.buf = text.substr(0, f.width);
  f.buf.resize(f.width, ' ');
  int pos = std::clamp(start.col - firstCol + 1, 1, f.width);

  Locate(tk, f.row, firstCol);
  Print(tk, f.buf);
  int left = 0, right = 0;
  MousePressCounts(tk, left, right);
  SetCursorShape(tk);

  for (;;) {
    Locate(tk, f.row, f.Column(pos));
    ShowCursor(tk, true);
    key = NextKey(tk, tk.m.Video().Attr(f.row, f.Column(pos)));

    if (key == key::Enter || key == key::Esc) break;
    if (key == key::Backspace) {
      --pos;
      ShowCursor(tk, false);
      if (pos > 0) {
        Locate(tk, f.row, f.Column(pos));
        if (tk.InsertMode)
          f.RemoveAt(pos);
        else
          f.buf[pos - 1] = ' ';
        f.ReprintFrom(tk, pos);
      }
    } else if (key >= 32 && key <= 254 && refused.find(static_cast<char>(key)) != std::string::npos) {
      // A character the field may not hold: nothing is entered, the cursor stays.
      ErrorTones(tk);
    } else if (key >= 32 && key <= 254) {
      ShowCursor(tk, false);
      char c = static_cast<char>(key);
      if (tk.InsertMode) {
        f.buf.insert(f.buf.begin() + (pos - 1), c);
        f.buf.pop_back();
        f.ReprintFrom(tk, pos);
      } else {
        f.buf[pos - 1] = c;
        Locate(tk, f.row, f.Column(pos));
        Print(tk, std::string(1, c));
      }
      ++pos;
    } else if (key == key::Left) {
      --pos;
    } else if (key == key::Right) {
      ++pos;
    } else if (key == key::Home) {
      pos = 1;
    } else if (key == key::End) {
      size_t last = f.buf.find_last_not_of(' ');
      pos = std::min(last == std::string::npos ? 1 : static_cast<int>(last) + 2, f.width);
    } else if (key == key::Ins) {
      tk.InsertMode = !tk.InsertMode;
      SetCursorShape(tk);
    } else if (key == key::Del) {
      f.RemoveAt(pos);
      ShowCursor(tk, false);
      f.ReprintFrom(tk, pos);
    } else {
      break;
    }
    // Moving out of the field at either end ends the editing with that key.
    if (pos < 1 || pos > f.width) break;
  }

  size_t end = f.buf.find_last_not_of(' ');
  text = end == std::string::npos ? std::string() : f.buf.substr(0, end + 1);
  ShowCursor(tk, false);
}
