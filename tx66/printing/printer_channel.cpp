// The printer channel over the machine's printer.
#include "tx66/printing/printer_channel.h"

#include "formats/text.h"
#include "tx66/printing/print_common.h"
#include "tx66/program/program.h"

namespace {
// Writes codes and lines to the print job, then passes the job on in short waits so that ESC is
// noticed while the printer is busy. Errors go to the trap in force, but Busy is no error and just
// leads to another try.
constexpr const char* LineEnd = "\r\n";
}  // namespace

void PrinterCode(Program& p, const std::string& code) { Trap(p.tk, p.m.Print().Write(code)); }

void PrinterLine(Program& p, const std::string& text) {
  int16_t& column = p.printing.PrinterColumn;
  std::string bytes;
  for (char c : BlankControls(text)) {
    // Tested before a character is added, so at width 80 a text of 80 stays on one line and the
    // 81st character starts a second.
    if (column >= p.printing.PrinterWidth) {
      bytes += LineEnd;
      column = 0;
    }
    bytes += c;
    ++column;
  }
  bytes += LineEnd;
  column = 0;
  Trap(p.tk, p.m.Print().Write(bytes));
}

void SetPrinterWidth(Program& p, int width) { p.printing.PrinterWidth = static_cast<int16_t>(width); }

SendResult SendPrinterBlocks(Program& p) {
  Printer& printer = p.m.Print();
  if (printer.Queued() < printer::Block) return SendResult::Sent;
  for (;;) {
    const int e = printer.Send(printer::SendSlice);
    if (e != Printer::Busy) {
      Trap(p.tk, e);
      return e == 0 ? SendResult::Sent : SendResult::Failed;
    }
    if (EscapeForPrinting(p)) return SendResult::Canceled;
    p.m.Idle(Machine::NextTick);
  }
}

int16_t EndPrinterJob(Program& p) {
  Printer& printer = p.m.Print();
  for (;;) {
    const int e = printer.EndJobFor(printer::SendSlice);
    if (e != Printer::Busy) {
      Trap(p.tk, e);
      return static_cast<int16_t>(e);
    }
    // EscapeForPrinting has already dropped the job, so there is nothing left to end.
    if (EscapeForPrinting(p)) return 0;
    p.m.Idle(Machine::NextTick);
  }
}
