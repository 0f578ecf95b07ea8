// Shutdown: the colours DOS was using at start put back, the modem hung up,
// the screen cleared; and the drive-not-ready dialog, which restarts or quits.
#include "tx66/shutdown/shutdown.h"

#include <array>
#include <string>

#include "tx66/modem/modem.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"

namespace {

// Makes the colours DOS was using at start the current print colours. A start
// background above 7 is the blink bit of the top-left cell: it becomes a
// blinking foreground on the background's colour.
void UseStartColours(Program& p) {
  const int fore = p.start.StartForeground + (p.start.StartBackground > 7 ? 16 : 0);
  SetPrintColours(p.tk, fore, p.start.StartBackground & 7);
}

}  // namespace

void Quit(Program& p) {
  UseStartColours(p);
  Locate(p.tk, 1, 1);
  Print(p.tk, " ");
  // A call the user has on a softphone stays up when the program ends.
  p.m.Serial().Ending();
  HangUp(p);
  ClearScreen(p.tk);
  throw ProgramExit{};
}

void DriveNotReadyDialog(Program& p) {
  static const std::array<std::string, 2> items = {"Try again", "Quit"};
  const ColourVariables& c = p.colours;
  for (;;) {
    NewScreen(p.tk);
    AlertTones(p.tk);
    StatusLine(p.tk, "Drive " + p.start.DirectoryPath + " not ready");
    std::string title = "SELECT";
    std::string position = "0";
    int rows = 2;
    int shadow = -1;
    int selection = 1;
    int clockRow = 3;
    POPLIST(p.tk, title, rows, 2, items, c.HighlightFore, c.QuestionBack, c.HighlightFore, c.QuestionBack,
            position, shadow, selection, clockRow, 0);
    if (selection == 1) throw RestartProgram{};
    if (selection == 2) {
      UseStartColours(p);
      ClearScreen(p.tk);
      throw ProgramExit{};
    }
  }
}
