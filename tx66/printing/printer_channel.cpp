// The printer channel over the machine's printer.
#include "tx66/printing/printer_channel.h"

#include "formats/text.h"
#include "tx66/program/program.h"

namespace {
constexpr const char* LineEnd = "\r\n";
}  // namespace

void PrinterCode(Program& p, const std::string& code) { Trap(p.tk, p.m.Print().Write(code)); }

void PrinterLine(Program& p, const std::string& text) {
  int16_t& column = p.printing.PrinterColumn;
  std::string bytes;
  for (char c : BlankControls(text)) {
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

int16_t EndPrinterJob(Program& p) {
  const int16_t e = static_cast<int16_t>(p.m.Print().EndJob());
  Trap(p.tk, e);
  return e;
}
