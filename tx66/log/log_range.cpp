// The log range dialog.
#include "tx66/log/log_range.h"

#include <array>

#include "platform/keys.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"

namespace {

// The dialog's items, as POPLIST answers them.
enum Item { Cancelled = 0, Output = 1, From = 2, To = 3, Cancel = 4, Go = 5 };
const std::array<std::string, 5> kItems = {"OUTPUT", "FROM", "TO", "CANCEL", "GO"};

// The window beside the list, and the column its values stand in.
constexpr int kTop = 14, kLeft = 32, kBottom = 18, kRight = 46;
constexpr int kValueCol = 39, kValueLastCol = 46;
constexpr int kOutputRow = 14, kFromRow = 15, kToRow = 16;
constexpr int kBrightWhite = 15;

// The highlight of the next pass: after FROM it moves on to TO, after TO to
// GO; a cancelled list comes back on CANCEL.
int NextChoice(int choice) {
  if (choice < 1) return Cancel;
  if (choice == To) return Go;
  if (choice == From) return To;
  return choice;
}

// The window with the output and the two dates.
void DrawRange(Program& p, const std::string& fromDate, const std::string& toDate, int16_t toPrinter) {
  const ColourVariables& c = p.tk.Colours();
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(p.tk, kTop, kLeft, kBottom, kRight, style, c.WindowFore, c.WindowBack, explode, shadow, "");
  const int attribute = (c.WindowBack & 7) * 16 + kBrightWhite;
  FastPrint(p.tk, toPrinter != 0 ? "Printer" : "Screen ", kOutputRow, kValueCol, attribute);
  FastPrint(p.tk, fromDate, kFromRow, kValueCol, attribute);
  FastPrint(p.tk, toDate, kToRow, kValueCol, attribute);
}

// One date typed in the window, in reversed colours, until ENTER.
void EditDate(Program& p, const std::string& prompt, std::string& date, int row) {
  StatusLine(p.tk, prompt);
  const ColourVariables& c = p.tk.Colours();
  int16_t key = 0;
  do {
    SetPrintColours(p.tk, c.WindowBack, c.WindowFore);
    Locate(p.tk, row, kValueCol);
    EditField(p.tk, date, kValueCol, kValueLastCol, key);
  } while (key != key::Enter);
}

}  // namespace

void SelectLogRange(Program& p, std::string& fromDate, std::string& toDate, int16_t& toPrinter, int& go) {
  int choice = Go;
  for (;;) {
    int count = 5;
    choice = NextChoice(choice);
    if (!ValidDate(toDate)) {
      choice = To;
      AlertTones(p.tk);
    }
    if (!ValidDate(fromDate)) {
      choice = From;
      AlertTones(p.tk);
    }
    if (!fromDate.empty() && !toDate.empty() && DateKey(fromDate) > DateKey(toDate)) {
      count = 4;
      choice = From;
      AlertTones(p.tk);
      MessageBox(p.tk, "FROM date is later than TO date", 2);
      NewScreen(p.tk);
    }
    DrawRange(p, fromDate, toDate, toPrinter);
    StatusLine(p.tk, "Highlight your selection & press ENTER or click on selection with mouse");
    ToneHigh(p.tk);

    const ColourVariables& c = p.tk.Colours();
    std::string title = "SELECT", position = "11:32";
    int rows = count, shadow = 0, clockRow = 3;
    POPLIST(p.tk, title, rows, count, kItems, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position,
            shadow, choice, clockRow, 0);
    switch (choice) {
      case Output:
        toPrinter = static_cast<int16_t>(~toPrinter);
        break;
      case From:
        EditDate(p, "Enter 'FROM' Date: mmddyyyy", fromDate, kFromRow);
        break;
      case To:
        EditDate(p, "Enter 'TO' Date: mmddyyyy", toDate, kToRow);
        break;
      case Cancel:
        go = 0;
        return;
      case Go:
        go = -1;
        return;
      default:
        break;
    }
  }
}
