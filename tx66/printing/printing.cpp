// The printing menu: the directory as a long or a short listing, mailing labels
// of every entry, a label or an envelope for the selected entry, and the call
// log on the printer or the screen. While the printer is written the printing
// trap is in force: a device fault or an end of paper is recorded and the
// output of the choice stops with "PRINTER ERROR".
#include "tx66/printing/printing.h"

#include <array>
#include <string>
#include <vector>

#include "formats/prefix.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "tx66/log/call_log.h"
#include "tx66/panel/panel.h"
#include "tx66/printing/log_listing.h"
#include "tx66/printing/print_common.h"
#include "tx66/printing/printer_channel.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/menu123.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int MenuRow = 7;
constexpr double PrinterErrorSeconds = 3;
constexpr double CanceledSeconds = 2;

// The words of the printing menu, in the order MENU123 numbers them.
enum Item { Cancel = 1, Log, DirectoryLong, DirectoryShort, MailingLabels, Selected };

const std::array<std::string, 6> MenuExplanations = {
    "Cancel and return to previous menu",
    "Display or print the call log",
    "Print phone directory: names, addresses and numbers of every directory entry",
    "Print phone directory: names and numbers only of every directory entry",
    "Print mailing labels of every directory entry",
    "Print address label from selected directory entry only",
};

// The selected-entry menu.
enum SelectedItem { SelectedCancel = 1, MailingLabel, Envelope };
const std::array<std::string, 3> SelectedExplanations = {
    "Cancel and return to main menu", "Print mailing label", "Address an envelope"};

constexpr const char* DirectoryTitle = "T E L O X    D I R E C T O R Y";
// A listing's page: the header's width, the width of the lines, and how the
// page fills.
constexpr int LongHeaderWidth = 136;
constexpr int ShortHeaderWidth = 80;
constexpr int HeaderLines = 3;
constexpr int PageFull = 59;  // a page is full when its line count reaches this
constexpr int LongFieldWidth = 33;
constexpr int LabelEmptyLines = 2;
constexpr int LabelTextLines = 4;  // the name and the three address lines
constexpr int ReturnAddressLines = 4;
constexpr int EnvelopeEmptyLines = 4;
constexpr int EnvelopeColumn = 32;

// The printer's line with the title placed at a column, as a tab does.
std::string AtColumn(const std::string& text, int column) { return std::string(column - 1, ' ') + text; }

// The page header of a directory listing.
void DirectoryHeader(Program& p, int width) {
  PrinterLine(p, std::string(width, '='));
  PrinterLine(p, AtColumn(DirectoryTitle, (width - 30) / 2));
  PrinterLine(p, std::string(width, '='));
}

// Entry i (1-based) of the directory in the current sort order.
const DirectoryRecord& EntryInOrder(const Program& p, int i) {
  return p.dir.DirectoryEntries[p.dir.SortKeys[i].RecordNumber - 1];
}

// The entry's number with its prefix letters expanded; the entry keeps its
// letters.
std::string ExpandedPhone(const Program& p, const DirectoryRecord& r) {
  std::string phone = r.Phone;
  ApplyPrefix(p.Configuration.PrefixTable, phone);
  return phone;
}

// The lines of one entry in the long listing: the three fields of 33
// characters with a blank between them, then a line of dashes.
std::vector<std::string> LongEntry(const Program& p, const DirectoryRecord& r) {
  auto three = [](const std::string& a, const std::string& b, const std::string& c) {
    return PadField(a, LongFieldWidth) + " " + PadField(b, LongFieldWidth) + " " + PadField(c, LongFieldWidth);
  };
  return {three(r.Name, ExpandedPhone(p, r), r.Note), three(r.Address1, r.Address2, r.Address3),
          std::string(LongHeaderWidth, '-')};
}

// The line of one entry in the short listing: the name and the number.
std::vector<std::string> ShortEntry(const Program& p, const DirectoryRecord& r) {
  return {std::string(r.Name) + " " + ExpandedPhone(p, r)};
}

// How a directory listing looks.
struct Listing {
  bool condensed;  // long lines: the wide channel and the condensed code
  int headerWidth;
  std::vector<std::string> (*entry)(const Program&, const DirectoryRecord&);
};
constexpr Listing LongListing = {true, LongHeaderWidth, LongEntry};
constexpr Listing ShortListing = {false, ShortHeaderWidth, ShortEntry};

// The label lines of an entry: the name and the address lines, in capitals
// when UpperCaseLabels is on.
std::array<std::string, LabelTextLines> LabelLines(const Program& p, const DirectoryRecord& r) {
  std::array<std::string, LabelTextLines> lines = {r.Name, r.Address1, r.Address2, r.Address3};
  if (p.Configuration.UpperCaseLabels != 0)
    for (std::string& l : lines) l = Upper(l);
  return lines;
}

void EmptyLines(Program& p, int n) {
  for (int i = 0; i < n; ++i) PrinterLine(p, "");
}

// One label: the lines from the column given, then the empty lines.
void PrintLabel(Program& p, const std::array<std::string, LabelTextLines>& lines, int column) {
  for (const std::string& l : lines) PrinterLine(p, AtColumn(l, column));
  EmptyLines(p, LabelEmptyLines);
}

// Tells the printer that the job is labels or an envelope, so that a printer
// that lays out its own pages can put them on a sheet of labels or an envelope.
void LabelJob(Program& p) { p.m.Print().SetJobKind({PrintJobKind::Labels, LabelTextLines + LabelEmptyLines}); }
void EnvelopeJob(Program& p) { p.m.Print().SetJobKind({PrintJobKind::Envelope, ReturnAddressLines}); }

// Ends the print job of an output; true when the output failed, in one of its
// writes or only at the job's end (a print command that exits non-zero).
bool OutputFailed(Program& p) {
  const bool failed = p.tk.ErrorNumber != 0;
  return EndPrinterJob(p) != 0 || failed;
}

// The directory listings, long or short.
int PrintDirectory(Program& p, const Listing& listing) {
  PrintingWindow(p);
  int next = 0;
  {
    LocalTrap trap(p.tk, PrinterTrap());
    p.tk.ErrorNumber = 0;
    if (listing.condensed) SetPrinterWidth(p, printer::LongWidth);
    PrinterCode(p, printer::Reset);
    if (listing.condensed) PrinterCode(p, printer::Condensed);
    DirectoryHeader(p, listing.headerWidth);
    int lines = HeaderLines;
    for (int i = 1; i < p.dir.RecordCount; ++i) {
      // The next page begins only when an entry is there for it.
      if (lines >= PageFull) {
        PrinterCode(p, printer::FormFeed);
        DirectoryHeader(p, listing.headerWidth);
        lines = HeaderLines;
      }
      const std::vector<std::string> entry = listing.entry(p, EntryInOrder(p, i));
      for (const std::string& l : entry) PrinterLine(p, l);
      if (p.tk.ErrorNumber != 0) break;
      lines += static_cast<int>(entry.size());
      if (PrintingCanceled(p)) break;
    }
    PrinterCode(p, printer::FormFeed);
    if (p.tk.ErrorNumber != 0) {
      PrinterErrorMessage(p);
      next = AfterPrinterError;
    }
  }
  PrintingCommonEnd(p, next);
  return next;
}

// MAILING_LABELS: a label of every entry, no reset, no page breaks.
void PrintMailingLabels(Program& p) {
  PrintingWindow(p);
  p.tk.ErrorNumber = 0;
  LocalTrap trap(p.tk, PrinterTrap());
  LabelJob(p);
  for (int i = 1; i < p.dir.RecordCount; ++i) {
    PrintLabel(p, LabelLines(p, EntryInOrder(p, i)), 1);
    if (p.tk.ErrorNumber != 0) break;
    if (PrintingCanceled(p)) {
      NewScreen(p.tk);
      break;
    }
  }
  if (OutputFailed(p)) PrinterErrorMessage(p);
  NewScreen(p.tk);
}

// One label or envelope of the selected entry; true when it failed.
bool PrintForSelected(Program& p, int item) {
  const DirectoryRecord& r = p.dir.DirectoryEntries[p.sel.SelectedEntry];
  p.tk.ErrorNumber = 0;
  LocalTrap trap(p.tk, PrinterTrap());
  int column = 1;
  if (item == Envelope) EnvelopeJob(p);
  else LabelJob(p);
  if (item == Envelope) {
    for (int line = 1; line <= ReturnAddressLines; ++line) PrinterLine(p, p.Configuration.ReturnAddress[line]);
    EmptyLines(p, EnvelopeEmptyLines);
    column = EnvelopeColumn;
  }
  PrintLabel(p, LabelLines(p, r), column);
  return OutputFailed(p);
}

// SELECTED: labels and envelopes of the selected entry until CANCEL, which
// leaves printing altogether (true), or a printer error, which goes back to
// the printing menu (false, next set).
bool SelectedEntryMenu(Program& p, int& next) {
  NewScreen(p.tk);
  ShowSelected(p, 1);
  int choice = MailingLabel;
  for (;;) {
    std::string words = "CANCEL  MAILING_LABEL  ENVELOPE";
    int count = 0;
    const ColourVariables& c = p.tk.Colours();
    MENU123(p.tk, words, MenuRow, c.MenuBarFore, c.MenuBarBack, count, SelectedExplanations, choice);
    if (choice == 0) {
      choice = SelectedCancel;  // a cancelled bar is shown again
      continue;
    }
    if (choice == SelectedCancel) {
      NewScreen(p.tk);
      return true;
    }
    if (PrintForSelected(p, choice)) {
      PrinterErrorMessage(p);
      next = AfterPrinterError;
      PrintingCommonEnd(p, next);
      return false;
    }
  }
}

// The words of the printing menu: with logOnly only CANCEL and LOG; SELECTED
// only when the selection is an entry of the directory (a number from the
// keyboard has no address to print).
std::string MenuWords(const Program& p, int16_t logOnly) {
  if (logOnly != 0) return "CANCEL  LOG";
  std::string words = "CANCEL  LOG  DIRECTORY_LONG  DIRECTORY_SHORT  MAILING_LABELS";
  const int16_t e = p.sel.SelectedEntry;
  if (e > 0 && e < p.dir.RecordCount && e < static_cast<int>(p.dir.DirectoryEntries.size()))
    words += "  SELECTED";
  return words;
}

}  // namespace

ErrorTrap PrinterTrap() { return ErrorTrap::Only({err::DeviceFault, err::OutOfPaper}); }

void PrintingWindow(Program& p) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  NewScreen(tk);
  int style = 1, explode = 1, shadow = 1;
  MAKEWIND(tk, 13, 18, 13, 64, style, c.WindowFore, c.WindowBack, explode, shadow, "");
  FastPrint(tk, "Printing....press ESC or right button to abort", 13, 18, c.WindowBack * 16 + c.WindowFore);
  tk.m.Render();  // printing does not wait, so the window is shown now
}

void PrinterErrorMessage(Program& p) {
  // The printer's reason stands on the status line meanwhile.
  MessageBox(p.tk, "PRINTER ERROR", PrinterErrorSeconds, cp437::FromUtf8(p.m.Print().FailureReason()));
}

bool EscapeForPrinting(Program& p) {
  int16_t code = 0;
  PollKeyOrClick(p.tk, code);
  if (code != key::Esc) return false;
  // The job ends at once (a print command is ended), then the message.
  p.m.Print().CancelJob();
  MessageBox(p.tk, "Printing canceled", CanceledSeconds);
  return true;
}

bool PrintingCanceled(Program& p) {
  switch (SendPrinterBlocks(p)) {
    case SendResult::Canceled: return true;
    case SendResult::Failed:  // the listing stops at its next line
    case SendResult::Sent: break;
  }
  return EscapeForPrinting(p);
}

void PrintingCommonEnd(Program& p, int& next, bool printerUsed) {
  int16_t jobError = 0;
  if (printerUsed) {
    LocalTrap trap(p.tk, PrinterTrap());
    PrinterCode(p, printer::Reset);
    jobError = EndPrinterJob(p);
  }
  SetTextWindow(p.tk, 1, 25);
  // Shown before the screen is emptied: the message window and the reason on
  // the status line go with it.
  if (jobError != 0 && next == 0) {
    PrinterErrorMessage(p);
    next = AfterPrinterError;
  }
  NewScreen(p.tk);
  p.m.Files().Close(CallLogChannel);
}

void PrintMenu(Program& p, const std::string& configPath, int16_t logOnly) {
  // The printer's file when no printer is named: TELOX.PRN beside the
  // configuration, found as every file of the program is.
  std::string defaultFile;
  if (p.m.Files().Resolve(configPath + "TELOX.PRN", defaultFile) != 0) defaultFile.clear();
  p.m.Print().SetDefaultFile(defaultFile);

  NewScreen(p.tk);
  int choice = Log;
  int next = 0;
  for (;;) {
    WaitMouseRelease(p.tk);
    if (next != 0) choice = next;
    std::string words = MenuWords(p, logOnly);
    int count = 0;
    const ColourVariables& c = p.tk.Colours();
    MENU123(p.tk, words, MenuRow, c.MenuBarFore, c.MenuBarBack, count, MenuExplanations, choice);
    next = 0;
    switch (choice) {
      case 0: next = Cancel; break;
      case Cancel: return;
      case Log: next = ListLog(p, configPath); break;
      case DirectoryLong: next = PrintDirectory(p, LongListing); break;
      case DirectoryShort: next = PrintDirectory(p, ShortListing); break;
      case MailingLabels: PrintMailingLabels(p); break;
      case Selected:
        if (SelectedEntryMenu(p, next)) return;
        break;
      default: break;
    }
  }
}
