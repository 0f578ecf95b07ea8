// The call log for a range of dates, page by page: on the printer with a form
// feed between pages, or on the screen in the text window of rows 1 to 24 with
// a key or a click between pages. The log is in the order the calls were
// logged, so the listing stops at the first entry after the TO date.
#include "tx66/printing/log_listing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tx66/log/call_log.h"
#include "tx66/log/log_range.h"
#include "tx66/printing/print_common.h"
#include "tx66/printing/printer_channel.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr double NoLogSeconds = 4;
constexpr int PrinterPage = 60;  // 4 header lines and 56 log lines
constexpr int ScreenPage = 23;   // 4 header lines and 19 log lines
constexpr int HeaderLines = 4;
constexpr int ScreenTop = 1;
constexpr int ScreenBottom = 24;
constexpr int ScreenWidth = 80;
constexpr int DateWidth = 10;  // "mm-dd-yyyy" at the start of an entry's line
constexpr char CtrlZ = 26;

const std::vector<std::string> PageHeader = {
    std::string(80, '='),
    std::string(29, ' ') + "T E L O X    L O G",
    std::string(80, '='),
    "DATE       TIME     LENGTH    CALLED",
};

// The lines of the log file: CR LF, LF or CR end a line; a Ctrl-Z ends the
// text.
std::vector<std::string> SplitLines(const std::string& contents) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  for (; i < contents.size() && contents[i] != CtrlZ; ++i) {
    const char c = contents[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Where the listing goes: the printer or the screen's text window.
class LogOutput {
 public:
  LogOutput(Program& p, bool printer) : p_(p), printer_(printer) {}
  bool OnPrinter() const { return printer_; }
  int PageLength() const { return printer_ ? PrinterPage : ScreenPage; }

  // The page header; false after a printer error.
  bool Header() {
    if (!printer_) {
      SetTextWindow(p_.tk, ScreenTop, ScreenBottom);
      ClearTextWindow(p_.tk);
    }
    for (const std::string& l : PageHeader) Line(l);
    return p_.tk.ErrorNumber == 0;
  }
  // One line; false after a printer error.
  bool Line(const std::string& text) {
    if (printer_) PrinterLine(p_, text);
    else PrintLine(p_.tk, text.substr(0, ScreenWidth));
    return p_.tk.ErrorNumber == 0;
  }
  // Between pages: a form feed, or a key or click on the screen.
  void PageBreak() {
    if (printer_) {
      PrinterCode(p_, printer::FormFeed);
    } else {
      int16_t key = 0;
      WaitKeyOrClick(p_.tk, key);
    }
  }

 private:
  Program& p_;
  bool printer_;
};

// The key of a log line for the range test.
std::string LineKey(const std::string& line) { return DateKey(line.substr(0, DateWidth)); }

// The listing of the lines, from the first on or after the FROM date to the
// last before an entry after the TO date. Answers the menu's next choice.
int ListLines(Program& p, LogOutput& out, const std::vector<std::string>& lines, const std::string& from,
              const std::string& to) {
  LocalTrap trap(p.tk, PrinterTrap());
  p.tk.ErrorNumber = 0;
  if (!out.Header()) {
    PrinterErrorMessage(p);
    return AfterPrinterError;
  }
  size_t i = std::min(lines.size(), static_cast<size_t>(LogHeaderLines));
  if (!from.empty()) {
    const std::string fromKey = DateKey(from);
    while (i < lines.size() && LineKey(lines[i]) < fromKey) ++i;
  }
  int count = HeaderLines;
  bool canceled = false;
  for (; i < lines.size(); ++i) {
    if (!to.empty() && LineKey(lines[i]) > DateKey(to)) break;
    // The next page begins only when a line is there for it.
    if (count >= out.PageLength()) {
      out.PageBreak();
      if (!out.Header()) {
        PrinterErrorMessage(p);
        return AfterPrinterError;
      }
      count = HeaderLines;
    }
    if (!out.Line(lines[i])) {
      PrinterErrorMessage(p);
      return AfterPrinterError;
    }
    ++count;
    if (PrintingCanceled(p)) {
      canceled = true;
      NewScreen(p.tk);
      break;
    }
  }
  // The end: the last form feed, or on the screen a last key or click.
  if (out.OnPrinter() || !canceled) out.PageBreak();
  return 0;
}

}  // namespace

int ListLog(Program& p, const std::string& configPath) {
  Toolkit& tk = p.tk;
  LogState& range = p.log;
  int go = 0;
  SelectLogRange(p, range.LogFromDate, range.LogToDate, range.LogToPrinter, go);
  int next = 0;
  if (go != 0) {
    DosFiles& files = p.m.Files();
    files.Close(CallLogChannel);
    std::string contents;
    if (Trapped(tk, files.Open(CallLogChannel, configPath + CallLogFileName, FileMode::Input)) != 0 ||
        Trapped(tk, files.ReadAll(CallLogChannel, contents)) != 0) {
      files.Close(CallLogChannel);
      MessageBox(tk, "Can't open Logfile", NoLogSeconds);
    } else {
      const ColourVariables& c = tk.Colours();
      SetPrintColours(tk, c.WindowFore, c.ScreenBack);
      ClearScreen(tk);
      StatusLine(tk, "Press any key or button to continue");
      Locate(tk, 1, 1);
      ShowCursor(tk, false);
      const bool printer = range.LogToPrinter != 0;
      if (printer) PrintingWindow(p);
      LogOutput out(p, printer);
      next = ListLines(p, out, SplitLines(contents), range.LogFromDate, range.LogToDate);
    }
  }
  if (PrintingCommonEnd(p) != 0 && next == 0) {
    PrinterErrorMessage(p);
    next = AfterPrinterError;
  }
  return next;
}
