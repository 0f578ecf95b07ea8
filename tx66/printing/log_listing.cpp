// The call log for a range of dates, page by page: on the printer with a form
// feed between pages, or on the screen in the text window of rows 1 to 24 with
// a key or a click between pages. The log is in the order the calls were
// logged, so the listing stops at the first entry after the TO date.
#include "tx66/printing/log_listing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formats/log_line.h"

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
constexpr int ScreenPage = 23;   // 4 header lines and 19 log rows
constexpr int HeaderLines = 4;
constexpr int ScreenTop = 1;
constexpr int ScreenBottom = 24;
constexpr int ScreenWidth = 80;
constexpr int DateWidth = 10;  // "mm-dd-yyyy" at the start of an entry's line
// The log is read in blocks of this size, so the first page shows as soon as
// its lines are read and a log of any size costs a block and a line.
constexpr size_t ReadBlock = 256 * 1024;

const std::vector<std::string> PageHeader = {
    std::string(80, '='),
    std::string(29, ' ') + "T E L O X    L O G",
    std::string(80, '='),
    "DATE       TIME     LENGTH    CALLED",
};

// The lines of the log file on its channel, block by block.
class LogReader {
 public:
  explicit LogReader(DosFiles& files) : files_(files) { block_.reserve(ReadBlock); }
  // Reads the first block: the error of the read (0 when it worked).
  int Start() {
    const int e = files_.ReadAll(CallLogChannel, block_, ReadBlock);
    if (e == 0) splitter_.Feed(block_);
    return e;
  }
  // The next line (valid until the next call); false at the end of the file.
  // A read that fails ends the file there.
  bool Next(std::string_view& line) {
    for (;;) {
      if (splitter_.Next(line)) return true;
      if (splitter_.Ended()) return false;
      if (files_.ReadAll(CallLogChannel, block_, ReadBlock) != 0) block_.clear();
      splitter_.Feed(block_);
    }
  }

 private:
  DosFiles& files_;
  std::string block_;
  calllog::LineSplitter splitter_;
};

// Where the listing goes: the printer or the screen's text window.
class LogOutput {
 public:
  LogOutput(Program& p, bool printer) : p_(p), printer_(printer) {}
  bool OnPrinter() const { return printer_; }
  int PageLength() const { return printer_ ? PrinterPage : ScreenPage; }
  // The rows a line takes: a line longer than the screen or the printer's
  // width goes on in the rows below, and those rows count in the page. On the
  // screen a line is cut to the rows of one page.
  int RowsOf(std::string_view text) const {
    const size_t width = printer_ ? static_cast<size_t>(p_.printing.PrinterWidth) : ScreenWidth;
    return static_cast<int>(std::max<size_t>(1, (Shown(text).size() + width - 1) / width));
  }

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
  bool Line(std::string_view text) {
    if (printer_) PrinterLine(p_, std::string(text));
    else PrintLine(p_.tk, std::string(Shown(text)));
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
  // What of a line is shown: on the screen at most the rows of a page.
  std::string_view Shown(std::string_view text) const {
    constexpr size_t PageCells = static_cast<size_t>(ScreenPage - HeaderLines) * ScreenWidth;
    return printer_ ? text : text.substr(0, PageCells);
  }

  Program& p_;
  bool printer_;
};

// The key of a log line for the range test (valid while the buffer is).
std::string_view LineKey(std::string_view line, calllog::KeyBuffer& buffer) {
  return calllog::DateKeyOf(line.substr(0, DateWidth), buffer);
}

// a < b for two keys; two yyyymmdd keys, the common case, compare as words.
bool KeyBefore(std::string_view a, std::string_view b) {
  constexpr size_t DateKeyWidth = 8;
  if (a.size() != DateKeyWidth || b.size() != DateKeyWidth) return a < b;
  return std::memcmp(a.data(), b.data(), DateKeyWidth) < 0;  // of a constant length: inlined
}

// The listing of the lines, from the first on or after the FROM date to the
// last before an entry after the TO date. Answers the menu's next choice.
int ListLines(Program& p, LogOutput& out, LogReader& log, const std::string& from, const std::string& to) {
  LocalTrap trap(p.tk, PrinterTrap());
  p.tk.ErrorNumber = 0;
  if (!out.Header()) {
    PrinterErrorMessage(p);
    return AfterPrinterError;
  }
  std::string_view line;
  bool more = true;
  for (int i = 0; i < LogHeaderLines && more; ++i) more = log.Next(line);
  if (more) more = log.Next(line);
  calllog::KeyBuffer key;
  if (!from.empty()) {
    const std::string fromKey = DateKey(from);
    while (more && KeyBefore(LineKey(line, key), fromKey)) more = log.Next(line);
  }
  const std::string toKey = to.empty() ? std::string() : DateKey(to);
  int count = HeaderLines;
  bool canceled = false;
  for (; more; more = log.Next(line)) {
    if (!to.empty() && KeyBefore(toKey, LineKey(line, key))) break;
    // The next page begins only when a line is there for it, and a line that
    // would run over the end of the page begins the next one.
    const int rows = out.RowsOf(line);
    if (count > HeaderLines && count + rows > out.PageLength()) {
      out.PageBreak();
      if (!out.Header()) {
        PrinterErrorMessage(p);
        return AfterPrinterError;
      }
      count = HeaderLines;
    }
    if (!out.Line(line)) {
      PrinterErrorMessage(p);
      return AfterPrinterError;
    }
    count += rows;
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
  bool printed = false;
  if (go != 0) {
    DosFiles& files = p.m.Files();
    files.Close(CallLogChannel);
    LogReader log(files);
    if (Trapped(tk, files.Open(CallLogChannel, configPath + CallLogFileName, FileMode::Input)) != 0 ||
        Trapped(tk, log.Start()) != 0) {
      files.Close(CallLogChannel);
      MessageBox(tk, "Can't open Logfile", NoLogSeconds);
    } else {
      const ColourVariables& c = tk.Colours();
      SetPrintColours(tk, c.WindowFore, c.ScreenBack);
      ClearScreen(tk);
      StatusLine(tk, "Press any key or button to continue");
      // The status line leaves its own colours in force: the log is drawn in
      // the screen's.
      SetPrintColours(tk, c.WindowFore, c.ScreenBack);
      Locate(tk, 1, 1);
      ShowCursor(tk, false);
      printed = range.LogToPrinter != 0;
      if (printed) PrintingWindow(p);
      LogOutput out(p, printed);
      next = ListLines(p, out, log, range.LogFromDate, range.LogToDate);
    }
  }
  // Only a listing on the printer sends the printer anything (its reset).
  PrintingCommonEnd(p, next, printed);
  return next;
}
