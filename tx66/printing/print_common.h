#pragma once
// What every printing choice shares: the printing trap, the window shown
// while printing, the cancel test, the printer error and the common end.
#include <cstdint>

#include "tx66/toolkit/toolkit.h"

struct Program;

// The menu's choice after a failed output (its sixth word).
constexpr int AfterPrinterError = 6;

// The trap in force while the printer is written: device fault (25) and out of
// paper (27) are recorded in ErrorNumber, and the failing output is skipped.
ErrorTrap PrinterTrap();
// The empty screen with the window "Printing....press ESC or right button to
// abort" on row 13.
void PrintingWindow(Program& p);
// The cancel test after each entry or log line: hands a full block of the job
// to the printer first, a short wait at a time with a look for ESC between.
// True when ESC or the right button came: the print job is dropped (a print
// command ended) and "Printing canceled" shown for 2 seconds.
bool PrintingCanceled(Program& p);
// The look for ESC or the right button alone, with the same ending.
bool EscapeForPrinting(Program& p);
// "PRINTER ERROR" for 3 seconds, the printer's reason on the status line.
void PrinterErrorMessage(Program& p);
// The end of a listing or the log: the reset (its error recorded and otherwise
// ignored) and the end of the print job when the printer was used, the text
// window back to the whole screen, the empty screen, the log channel closed.
// A job that fails only at its end, when no printer error has been shown for
// it yet (`next` still 0), shows "PRINTER ERROR" before the screen is emptied,
// so that the menu comes back on a clean screen, and sets `next` to
// AfterPrinterError.
void PrintingCommonEnd(Program& p, int& next, bool printerUsed = true);
