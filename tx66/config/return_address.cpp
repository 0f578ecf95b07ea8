// The return-address editor: the four lines of the address printed on
// envelopes, edited one after the other in a window of four rows.
#include "tx66/config/return_address.h"

#include <string>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/config/setup_common.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int Lines = 4;
constexpr int FirstRow = 12;  // line n on row 11 + n
constexpr int FirstCol = 25, LastCol = 56;
constexpr int Width = LastCol - FirstCol + 1;  // 32, a record's field

int RowOf(int line) { return FirstRow - 1 + line; }

// A line as the window shows it: cut or padded to the window's width.
void ShowLine(Program& p, int line) {
  Toolkit& tk = p.tk;
  SetPrintColours(tk, tk.Colours().WindowFore, tk.Colours().WindowBack);
  Locate(tk, RowOf(line), FirstCol);
  Print(tk, PadField(p.Configuration.ReturnAddress[line], Width));
}

void DrawAddressWindow(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(p.tk, FirstRow, FirstCol, RowOf(Lines), LastCol, style, c.WindowFore, c.WindowBack, explode, shadow,
           "RETURN ADDRESS");
  ShowCursor(p.tk, false);
  for (int line = 1; line <= Lines; ++line) ShowLine(p, line);
}

bool EndsLine(int16_t key) {
  return key == key::Enter || key == key::Esc || key == key::Up || key == key::Down || key == key::F10;
}

// Edits one line until a key that leaves it; every return of the field editor
// stores what it holds.
int16_t EditLine(Program& p, int line) {
  Toolkit& tk = p.tk;
  SetPrintColours(tk, tk.Colours().EditFore, tk.Colours().EditBack);
  Locate(tk, RowOf(line), FirstCol);
  int16_t key = 0;
  do {
    key = EditSetting(tk, p.Configuration.ReturnAddress[line], FirstCol, LastCol);
  } while (!EndsLine(key));
  return key;
}

}  // namespace

void EditReturnAddress(Program& p) {
  auto& address = p.Configuration.ReturnAddress;
  NewScreen(p.tk);
  StatusLine(p.tk, "Enter or edit return address;   F10 to clear, ESC when done");
  for (;;) {
    DrawAddressWindow(p);
    int line = 1;
    for (;;) {
      const int16_t key = EditLine(p, line);
      if (key == key::Esc) return;
      ShowLine(p, line);
      if (key == key::F10) {
        for (int n = 1; n <= Lines; ++n) address[n].clear();
        break;
      }
      // Up and Down go round: line 4 is next to line 1.
      line = key == key::Up ? (line == 1 ? Lines : line - 1) : (line == Lines ? 1 : line + 1);
    }
  }
}
