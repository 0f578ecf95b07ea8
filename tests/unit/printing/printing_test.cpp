// The printing menu on the simulated printer: the exact bytes of the long and
// the short listing, their page breaks, labels and envelopes, the SELECTED
// item, cancelling, printer errors, and the printer channel's line width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#ifdef TELOX_HAVE_PDF
#include "platform/linux/pdf_printer.h"
#endif
#include "support/command.h"
#include "support/pdf_words.h"
#include "support/fixture.h"
#include "tx66/log/call_log.h"
#include "tx66/printing/printer_channel.h"
#include "tx66/printing/printing.h"
#include "tx66/toolkit/toolkit.h"

namespace {

constexpr const char* CRLF = "\r\n";
const std::string Reset = "\x1b@";
const std::string Condensed = "\x0f";
const std::string FormFeed = "\x0c";

struct Entry {
  std::string name, a1, a2, a3, phone, note;
};

class PrintingTest : public SimTest {
 protected:
  PrintingTest() { p->Configuration.PrefixTable[1] = "9,"; }

  // The entries in the directory tables, in this order.
  void Directory(const std::vector<Entry>& entries) {
    DirectoryState& d = p->dir;
    d.RecordCount = static_cast<int16_t>(entries.size() + 1);
    d.DirectoryEntries.assign(entries.size() + 1, DirectoryRecord{});
    d.SortKeys.assign(entries.size() + 1, SortKey{});
    for (size_t i = 0; i < entries.size(); ++i) {
      DirectoryRecord& r = d.DirectoryEntries[i + 1];
      const Entry& e = entries[i];
      r.SetField(1, e.name);
      r.SetField(2, e.a1);
      r.SetField(3, e.a2);
      r.SetField(4, e.a3);
      r.SetField(5, e.phone);
      r.SetField(6, e.note);
      d.SortKeys[i + 1].RecordNumber = static_cast<int16_t>(i + 2);
    }
  }
  void Numbered(int n) {
    std::vector<Entry> entries;
    for (int i = 1; i <= n; ++i) entries.push_back({"Name" + std::to_string(i), "", "", "", "555", ""});
    Directory(entries);
  }

  // Types the keys when the program next waits for input.
  void Keys(const std::string& keys) { sim.ThenType(keys); }
  // Notes whether the text is on the screen when the program next waits, and
  // ends the message window shown there with ESC when `escape` is set.
  void Look(const std::string& text, bool escape = false) {
    sim.Then([this, text, escape](SimMachine& m) {
      seen.push_back(m.FindRow(text) != 0 ? text : "not shown: " + text + "\n" + m.ScreenDump());
      if (escape) m.Key(key::Esc);
    });
  }
  void RunMenu(int16_t logOnly = 0) {
    PrintMenu(*p, "C:\\", logOnly);
    EXPECT_TRUE(sim.ScriptDone());
  }
  const std::vector<std::string>& Jobs() const { return sim.printer.jobs; }

  std::vector<std::string> seen;
};

std::string Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return std::to_string(n);
}

TEST_F(PrintingTest, LongListingBytes) {
  Directory({{"Ann", "1 Main St", "Springfield", "IL", "A555-1234", "friend"},
             {"Bob", "", "", "", "555-2222", ""}});
  Keys("D\r");
  Keys("C\r");
  RunMenu();
  const std::string eq(136, '='), dash(136, '-');
  const std::string expected =
      Reset + Condensed + eq + CRLF + std::string(52, ' ') + "T E L O X    D I R E C T O R Y" + CRLF + eq + CRLF +
      PadField("Ann", 33) + " " + PadField("9,555-1234", 33) + " " + PadField("friend", 33) + CRLF +
      PadField("1 Main St", 33) + " " + PadField("Springfield", 33) + " " + PadField("IL", 33) + CRLF + dash +
      CRLF + PadField("Bob", 33) + " " + PadField("555-2222", 33) + " " + std::string(33, ' ') + CRLF +
      std::string(101, ' ') + CRLF + dash + CRLF + FormFeed + Reset;
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs()[0], expected);
  EXPECT_EQ(TrimRight(p->dir.DirectoryEntries[1].Phone), "A555-1234");  // the entry keeps its letter
  EXPECT_EQ(p->printing.PrinterWidth, 180);
}

TEST_F(PrintingTest, ShortListingBytesAndTheResetDoesNotCount) {
  Directory({{"Ann", "", "", "", "A555-1234", ""}});
  Keys("DD\r");
  Keys("C\r");
  RunMenu();
  const std::string eq(80, '=');
  // The reset before the first header takes no room on its line.
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs()[0], Reset + eq + CRLF + std::string(24, ' ') + "T E L O X    D I R E C T O R Y" + CRLF + eq +
                           CRLF + PadField("Ann", 32) + " 9,555-1234" + CRLF + FormFeed + Reset);
}

TEST_F(PrintingTest, PageBreaksWithoutAPageOfOnlyAHeader) {
  struct Case {
    const char* keys;
    int entries;
    const char* headers;
    const char* formFeeds;
  } cases[] = {
      {"D\r", 0, "1", "1"},   {"D\r", 19, "1", "1"},   {"D\r", 20, "2", "2"},
      {"D\r", 38, "2", "2"},  {"DD\r", 56, "1", "1"},  {"DD\r", 57, "2", "2"},
      {"DD\r", 112, "2", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " with " + std::to_string(c.entries) + " entries");
    sim.printer.jobs.clear();
    Numbered(c.entries);
    Keys(c.keys);
    Keys("C\r");
    RunMenu();
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(Count(Jobs()[0], "T E L O X"), c.headers);
    EXPECT_EQ(Count(Jobs()[0], FormFeed), c.formFeeds);
    EXPECT_TRUE(Jobs()[0].ends_with(FormFeed + Reset));
  }
  // The second page of the short listing starts after the 56th entry.
  const std::string& job = Jobs()[0];
  EXPECT_LT(job.find("Name56" + std::string(26, ' ') + " 555\r\n" + FormFeed), job.find("Name57"));
}

TEST_F(PrintingTest, MailingLabelsOfEveryEntry) {
  Directory({{"ann lee", "1 main st", "springfield", "", "555", ""}, {"Bob", "", "", "", "", ""}});
  p->Configuration.UpperCaseLabels = -1;
  Keys("M\r");
  Keys("C\r");
  RunMenu();
  const std::string blank(32, ' ');
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs()[0], PadField("ANN LEE", 32) + CRLF + PadField("1 MAIN ST", 32) + CRLF + PadField("SPRINGFIELD", 32) +
                           CRLF + blank + CRLF + CRLF + CRLF + PadField("BOB", 32) + CRLF + blank + CRLF + blank +
                           CRLF + blank + CRLF + CRLF + CRLF);
}

TEST_F(PrintingTest, SelectedLabelAndEnvelope) {
  Directory({{"Ann", "", "", "", "", ""}, {"bob\x07 ray", "2 Elm\x0c", "Town", "", "555", ""}});
  p->sel.SelectedEntry = 2;
  p->Configuration.UpperCaseLabels = 1;
  p->Configuration.ReturnAddress = {"", "Me Myself", "3 Oak Rd", "City", ""};
  Keys("S\r");  // SELECTED
  Keys("\r");   // MAILING_LABEL
  Keys("E\r");  // ENVELOPE
  Keys("C\r");  // CANCEL leaves printing altogether
  RunMenu();
  ASSERT_EQ(Jobs().size(), 2u);
  // Control bytes of the entry print as blanks.
  const std::vector<std::string> label = {PadField("BOB  RAY", 32), PadField("2 ELM ", 32), PadField("TOWN", 32),
                                          std::string(32, ' ')};
  std::string expectedLabel, expectedEnvelope = "Me Myself\r\n3 Oak Rd\r\nCity\r\n\r\n\r\n\r\n\r\n\r\n";
  for (const std::string& l : label) {
    expectedLabel += l + CRLF;
    expectedEnvelope += std::string(31, ' ') + l + CRLF;
  }
  EXPECT_EQ(Jobs()[0], expectedLabel + CRLF + CRLF);
  EXPECT_EQ(Jobs()[1], expectedEnvelope + CRLF + CRLF);
}

TEST_F(PrintingTest, SelectedOnlyForAnEntryOfTheDirectory) {
  Directory({{"Ann", "", "", "", "", ""}});
  struct Case {
    int16_t selected;
    bool offered;
  } cases[] = {{0, false}, {-1, false}, {1, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    p->sel.SelectedEntry = c.selected;
    bool offered = false;
    sim.Then([&offered](SimMachine& m) {
      offered = m.RowText(7).find("SELECTED") != std::string::npos;
      m.Type("C\r");
    });
    RunMenu();
    EXPECT_EQ(offered, c.offered);
  }
}

TEST_F(PrintingTest, FromTheCallTimerOnlyCancelAndLog) {
  std::string bar;
  sim.Then([&bar](SimMachine& m) {
    bar = TrimRight(m.RowText(7));
    m.Type("C\r");
  });
  RunMenu(-1);
  EXPECT_EQ(Trim(bar), "CANCEL  LOG");
}

TEST_F(PrintingTest, EscapeCancelsMidListing) {
  Numbered(5);
  Keys("DD\r\x1b");  // the ESC waits for the cancel test after the first entry
  Look("Printing canceled", true);
  Keys("C\r");
  RunMenu();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Printing canceled");
  // The job is dropped at once (a print command is ended) ...
  ASSERT_EQ(sim.printer.canceled.size(), 1u);
  EXPECT_NE(sim.printer.canceled[0].find("Name1"), std::string::npos);
  EXPECT_EQ(sim.printer.canceled[0].find("Name2"), std::string::npos);
  // ... and the closing form feed and reset are still sent.
  EXPECT_EQ(Jobs(), std::vector<std::string>{FormFeed + Reset});
}

TEST_F(PrintingTest, EscapeWhileTheJobGoesToASlowPrinter) {
  // The printer takes nothing for a long while: while the listing hands on a
  // full block, and while the job ends.
  struct Case {
    int entries;
    const char* where;
  } cases[] = {{3000, "a full block"}, {3, "the end of the job"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Numbered(c.entries);
    seen.clear();
    sim.printer.canceled.clear();
    sim.printer.busyFor = 1000000;
    Keys("DD\r");
    // ESC comes when the program next looks for it, between two waits.
    sim.Then([](SimMachine& m) { m.Key(key::Esc); });
    Look("Printing canceled", true);
    Keys("C\r");
    RunMenu();
    EXPECT_EQ(seen, std::vector<std::string>{"Printing canceled"});
    EXPECT_EQ(sim.printer.canceled.size(), 1u);
  }
}

TEST_F(PrintingTest, AListingGoesToThePrinterInBlocks) {
  Numbered(6000);
  Keys("DD\r");
  Keys("C\r");
  RunMenu();
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_GT(Jobs()[0].size(), 250000u);
  EXPECT_LE(sim.printer.sends, 5);  // 64 KiB at a time
}

TEST_F(PrintingTest, PrinterErrorsStopTheOutput) {
  struct Case {
    int error;
    const char* keys;
  } cases[] = {{25, "D\r"}, {27, "DD\r"}, {25, "M\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + std::to_string(c.error));
    Numbered(3);
    seen.clear();
    sim.printer.failWith = c.error;
    Keys(c.keys);
    Look("PRINTER ERROR", true);
    // The menu comes back with its sixth word (CANCEL, as there are five), or
    // after labels with MAILING_LABELS.
    Keys(std::string(c.keys) == "M\r" ? "C\r" : "\r");
    RunMenu();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "PRINTER ERROR");
  }
}

TEST_F(PrintingTest, AJobThatFailsAtItsEndIsAPrinterErrorClearedBeforeTheMenu) {
  // The log on the printer: the header and one entry.
  dir.Write("TELOX.LOG", LogHeader() + "05-19-1991 09:00:00 00:01:00  Ann   555-0101\r\n");
  p->log.LogToPrinter = 1;
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // the menu's choice (and GO for the log's range)
  } cases[] = {{"long listing", {"D\r"}}, {"short listing", {"DD\r"}}, {"log", {"\r", "\r"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Numbered(1);
    sim.printer.endJobResult = 25;
    sim.printer.failReason = "lp: no such queue \xe2\x80\x94 \x1b[2J";
    for (const std::string& k : c.keys) Keys(k);
    // The reason stands on the status line beside the message, made safe for
    // the screen.
    std::string message, status;
    sim.Then([&](SimMachine& m) {
      message = TrimRight(m.RowText(13));
      status = TrimRight(m.RowText(25));
      m.Key(key::Esc);
    });
    // The menu comes back on a screen without the message or its reason.
    std::vector<std::string> menuScreen;
    sim.Then([&](SimMachine& m) {
      for (int row : {12, 13, 14, 25}) menuScreen.push_back(TrimRight(m.RowText(row)));
      m.Key(key::Enter);
    });
    RunMenu();
    EXPECT_NE(message.find("PRINTER ERROR"), std::string::npos) << message;
    EXPECT_NE(status.find("lp: no such queue ? ?[2J"), std::string::npos) << status;
    EXPECT_EQ(menuScreen, std::vector<std::string>(4, "")) << c.what;
  }
}

TEST_F(PrintingTest, ChannelBreaksAtItsWidthAndCountsPrintedCharactersOnly) {
  LocalTrap trap(tk(), ErrorTrap::Only({25, 27}));
  PrinterCode(*p, Reset);
  PrinterLine(*p, std::string(80, '='));
  PrinterLine(*p, std::string(100, 'x'));
  SetPrinterWidth(*p, 180);
  PrinterLine(*p, std::string(136, '-'));
  EXPECT_EQ(sim.printer.current, Reset + std::string(80, '=') + CRLF + std::string(80, 'x') + CRLF +
                                     std::string(20, 'x') + CRLF + std::string(136, '-') + CRLF);
}

#ifdef TELOX_HAVE_PDF
// --- the jobs as PDF pages, read back with poppler's pdftotext and pdfinfo ---

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\f') {
      lines.push_back(TrimRight(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(TrimRight(line));
  return lines;
}

constexpr double Mm = 72 / 25.4;

// The program's print jobs handed, with what each holds, to a PDF printer
// that writes the file print.pdf.
class PdfTest : public PrintingTest {
 protected:
  PdfTest() {
    // The locale's paper is not the test's to choose: A4 from the C locale.
    const char* all = std::getenv("LC_ALL");
    savedLocale_ = all != nullptr ? all : "";
    hadLocale_ = all != nullptr;
    setenv("LC_ALL", "C", 1);
  }
  ~PdfTest() override {
    if (hadLocale_) setenv("LC_ALL", savedLocale_.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  void SetUp() override {
    if (CommandOutput("command -v pdftotext && command -v pdfinfo").empty())
      GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
  }
  // The jobs printed so far, through the PDF printer; the PDF's path.
  std::string Pdf(PageSetup setup = {}) {
    PdfPrinter printer(PdfPrinter::Target::File, pdf, std::move(setup));
    for (size_t i = 0; i < Jobs().size(); ++i) {
      printer.SetJobKind(sim.printer.kinds[i]);
      EXPECT_EQ(printer.Write(Jobs()[i]), 0);
      EXPECT_EQ(printer.EndJob(), 0);
    }
    return pdf;
  }
  std::string Info(const std::string& field) {
    for (const std::string& l : SplitLines(CommandOutput("pdfinfo " + pdf)))
      if (l.starts_with(field + ":")) return Trim(l.substr(field.size() + 1));
    return "";
  }
  std::vector<PdfWord> BoundingBoxes() { return PdfWords(CommandOutput("pdftotext -bbox " + pdf + " -")); }

  const std::string pdf = dir.File("print.pdf");

 private:
  std::string savedLocale_;
  bool hadLocale_ = false;
};

TEST_F(PdfTest, LongListingIsTwoPagesWithTheTextOfTheJob) {
  std::vector<Entry> entries;
  for (int i = 1; i <= 20; ++i) {
    const std::string n = PadField(std::to_string(100 + i), 3);
    entries.push_back({"M\x81ller " + n, n + " Main St", "Town " + n, "Z\x9a" + n, "A555-0" + n, "note " + n});
  }
  Directory(entries);
  Keys("D\r");
  Keys("C\r");
  RunMenu();
  Pdf();
  EXPECT_EQ(Info("Pages"), "2");
  EXPECT_EQ(Info("Page size"), "595.276 x 841.89 pts (A4)");
  // The same text as the printer bytes, line for line: every name in UTF-8,
  // every number expanded, and no line wrapped (the rules are 136 long).
  // pdftotext guesses the width of a gap between words, so blanks are
  // compared as one.
  auto words = [](const std::string& line) {
    std::string out;
    for (char c : Trim(line))
      if (c != ' ' || !out.ends_with(' ')) out += c;
    return out;
  };
  std::vector<std::string> expected;
  for (const std::string& l : SplitLines(Jobs()[0])) {
    std::string text;
    for (size_t i = 0; i < l.size(); ++i) {
      if (l[i] == '\x1b') ++i;  // the reset
      else if (static_cast<unsigned char>(l[i]) >= 32) text += l[i];
    }
    if (!Trim(text).empty()) expected.push_back(words(cp437::ToUtf8(text)));
  }
  std::vector<std::string> read;
  for (const std::string& l : SplitLines(CommandOutput("pdftotext -layout " + pdf + " -")))
    if (!l.empty()) read.push_back(words(l));
  EXPECT_EQ(read, expected);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string(136, '=')), 4);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string(136, '-')), 20);
  EXPECT_NE(std::find(read.begin(), read.end(), "M\xc3\xbcller 120 9,555-0120 note 120"), read.end());
}

TEST_F(PdfTest, LabelsOnASheetStayInTheirCells) {
  std::vector<Entry> entries;
  for (int i = 1; i <= 22; ++i) {
    const std::string n = std::to_string(10 + i);
    entries.push_back({"Name" + n, "Road" + n, "Town" + n, "Code" + n + "-a-much-longer-line-of-32", "", ""});
  }
  Directory(entries);
  Keys("M\r");
  Keys("C\r");
  RunMenu();
  Pdf({"l7160", "", ""});
  EXPECT_EQ(Info("Pages"), "2");
  EXPECT_EQ(Info("Page size"), "595.276 x 841.89 pts (A4)");
  const std::vector<PdfWord> words = BoundingBoxes();
  EXPECT_EQ(words.size(), 22u * 4);
  for (const PdfWord& w : words) {
    SCOPED_TRACE(w.text);
    const int label = std::stoi(w.text.substr(4, 2)) - 11;  // from 0
    const int cell = label % 21;
    EXPECT_EQ(w.page, label / 21);
    // L7160: 63.5 x 38.1 mm from 7.25 mm left and 15.15 mm down, 66.04 mm across.
    const double left = (7.25 + cell % 3 * 66.04) * Mm, top = (15.15 + cell / 3 * 38.1) * Mm;
    EXPECT_GE(w.xMin, left);
    EXPECT_LE(w.xMax, left + 63.5 * Mm);
    EXPECT_GE(w.yMin, top);
    EXPECT_LE(w.yMax, top + 38.1 * Mm);
  }
}

TEST_F(PdfTest, EnvelopeWithTheReturnAddressTopLeftAndTheAddressLowerRight) {
  Directory({{"Ann Reader", "1 Main St", "Springfield", "IL 62701", "555", ""}});
  p->sel.SelectedEntry = 1;
  p->Configuration.ReturnAddress = {"", "Me Sender", "3 Oak Rd", "City", ""};
  Keys("S\r");  // SELECTED
  Keys("E\r");  // ENVELOPE
  Keys("C\r");
  RunMenu();
  Pdf({"", "DL", ""});
  EXPECT_EQ(Info("Pages"), "1");
  EXPECT_EQ(Info("Page size"), "623.622 x 311.811 pts");  // 220 x 110 mm, landscape
  const std::vector<PdfWord> words = BoundingBoxes();
  ASSERT_EQ(words.size(), 14u);
  for (const PdfWord& w : words) {
    SCOPED_TRACE(w.text);
    const bool returnAddress = w.text == "Me" || w.text == "Sender" || w.text == "3" || w.text == "Oak" ||
                               w.text == "Rd" || w.text == "City";
    if (returnAddress) {
      EXPECT_LT(w.xMax, 110 * Mm);
      EXPECT_LT(w.yMax, 40 * Mm);
      EXPECT_GE(w.xMin, 10 * Mm);
      EXPECT_GE(w.yMin, 10 * Mm);
    } else {
      EXPECT_GE(w.xMin, 95 * Mm);
      EXPECT_GE(w.yMin, 55 * Mm);
      EXPECT_LE(w.xMax, 210 * Mm);
      EXPECT_LE(w.yMax, 100 * Mm);
    }
  }
}

#endif  // TELOX_HAVE_PDF

}  // namespace
