// The utilities menu bar (calendar, printing, shell), the shell, and the
// window in which a number is typed before it is dialled.
#include "tx66/utilities/utilities.h"

#include <array>

#include "formats/text.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "tx66/printing/printing.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/calendar.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/menu123.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int MenuRow = 7;
enum Word { None = 0, CalendarWord, PrintWord, ShellWord, CancelWord };
const std::array<std::string, 4> Explanations = {"Display a calendar", "Print phone directory or log",
                                                 "Shell to the system", "Cancel and return to main menu"};

// The shell's screen: bright white on black, the cursor shown.
constexpr int ShellFore = 15;
constexpr int ShellBack = 0;
constexpr int ShellCursorTop = 3;
constexpr int ShellCursorBottom = 7;
constexpr const char* ShellPrompt = "$_Type EXIT to return to TELOX$_$P$G";
constexpr const char* ShellReminder = "Type EXIT to return to TELOX";
constexpr double NoShellSeconds = 4;

// The number window: its row and the columns of the field.
constexpr int NumberRow = 14;
constexpr int NumberLabelCol = 21;
constexpr int NumberFirstCol = 29;
constexpr int NumberLastCol = 59;

}  // namespace

void EnterNumber(Program& p, std::string& phone) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  NewScreen(tk);
  StatusLine(tk, "Enter or edit number.  Press ESC to erase present number.");
  int style = 2, explode = 0, shadow = 0;
  MAKEWIND(tk, NumberRow, 20, NumberRow, 60, style, c.WindowFore, c.WindowBack, explode, shadow, "");
  FastPrint(tk, "Number: " + phone, NumberRow, NumberLabelCol, c.WindowBack * 16 + c.WindowFore);
  SetPrintColours(tk, c.EditFore, c.EditBack);
  Locate(tk, NumberRow, NumberFirstCol);
  for (;;) {
    int16_t key = 0;
    EditField(tk, phone, NumberFirstCol, NumberLastCol, key);
    if (key == key::Enter) break;
    if (key == key::Esc) {
      phone.clear();
      Locate(tk, NumberRow, NumberFirstCol);
    }
    // Any other key that ends the field reopens it where the cursor stands.
  }
  phone = Trim(phone);
}

void ShellToDos(Program& p) {
  Toolkit& tk = p.tk;
  tk.m.Video().SetCursorShape(ShellCursorTop, ShellCursorBottom);
  ShowCursor(tk, true);
  SetPrintColours(tk, ShellFore, ShellBack);
  ClearScreen(tk);
  LocalTrap trap(tk, ErrorTrap::Only({err::OutOfMemory}));
  tk.m.System().SetEnvironment("PROMPT", ShellPrompt);
  if (Trapped(tk, tk.m.System().RunShell(ShellReminder)) != 0) MessageBox(tk, "Not enough memory for SHELL", NoShellSeconds);
}

void UtilitiesMenu(Program& p, const std::string& configPath) {
  Toolkit& tk = p.tk;
  NewScreen(tk);
  int choice = CalendarWord;
  int pending = None;
  for (;;) {
    WaitMouseRelease(tk);
    if (pending != None) choice = pending;
    std::string words = "CALENDAR  PRINT  SHELL CANCEL";
    int count = 0;
    const ColourVariables& c = tk.Colours();
    MENU123(tk, words, MenuRow, c.MenuBarFore, c.MenuBarBack, count, Explanations, choice);
    switch (choice) {
      case CalendarWord: ShowCalendar(tk); break;
      case PrintWord: PrintMenu(p, configPath, 0); return;
      case ShellWord: ShellToDos(p); return;
      case CancelWord: return;
      default: pending = CancelWord; break;  // a cancelled bar comes back with CANCEL
    }
  }
}
