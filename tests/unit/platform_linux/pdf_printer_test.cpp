// The PDF printers' parts: the spooler's and the locale's paper, label sheets
// from the table and the user's file, the printer bytes read back as pages,
// pages that hold every line whole, the PDF file replaced or numbered, and
// the printer settings that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/linux/page_layout.h"
#ifdef TELOX_HAVE_PDF
#include "platform/linux/pdf_printer.h"
#endif
#include "platform/linux/printer_target.h"
#include "support/temp_dir.h"

namespace {

using page::JobPage;

// An absent paper becomes the word none, so that the tables can compare plain strings.
std::string PaperName(const std::optional<page::Paper>& p) { return p ? p->name : "none"; }

// The starred choice of the listing is taken first, and the options count only when the listing is
// empty. A value that cannot be used, such as Custom.10x10cm, is passed over for the next option.
// A media name the table lacks still gives a paper when it carries its own measures, and then
// keeps its full name.
TEST(SpoolerPaperTest, TheQueuesDefaultChoiceOrOption) {
  struct Case {
    const char* listing;
    const char* options;
    const char* paper;
  } cases[] = {
      {"ColorModel/Color Mode: *Gray RGB\nPageSize/Media Size: A4 *Letter Legal\n", "", "Letter"},
      {"PageSize/Page Size: *A4 Letter\n", "media=na_letter_8.5x11in", "A4"},  // the listing first
      {"media/Media: *iso_a5_148x210mm na_letter_8.5x11in\n", "", "A5"},
      {"", "copies=1 media=iso_a4_210x297mm,tray-1 sides=one-sided", "A4"},
      {"", "PageSize=Custom.10x10cm media=na_legal_8.5x14in", "Legal"},
      {"", "media=om_small-photo_100x150mm", "om_small-photo_100x150mm"},
      {"PageSize/Media Size: *Postcard A4\n", "", "none"},  // a paper the table does not know
      {"", "printer-is-shared=true", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing + std::string("|") + c.options);
    EXPECT_EQ(PaperName(page::SpoolerPaper(c.listing, c.options)), c.paper);
  }
  const auto photo = page::SpoolerPaper("", "media=om_small-photo_100x150mm");
  ASSERT_TRUE(photo);
  // Sizes are in points: 100 mm / 25.4 * 72 = 283.46, and 150 mm gives 425.20.
  EXPECT_NEAR(photo->size.width, 283.46, 0.01);
  EXPECT_NEAR(photo->size.height, 425.20, 0.01);
}

#ifdef TELOX_HAVE_PDF
TEST(LocalePaperTest, TheLocalesPaper) {
  TempDir dir;
  const std::string saved = std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(PaperName(LocalePaper()), "A4");
  // A locale of Letter paper, made for the test where the locale sources are.
  if (std::system(("localedef -i en_US -f UTF-8 " + dir.File("en_US.UTF-8") + " >/dev/null 2>&1").c_str()) == 0) {
    // LOCPATH makes the C library look for the locale in the test's folder. Where localedef fails,
    // the Letter half is skipped and the test still passes on A4 alone.
    setenv("LOCPATH", dir.path().c_str(), 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(PaperName(LocalePaper()), "Letter");
    unsetenv("LOCPATH");
  }
  setenv("LC_ALL", saved.c_str(), 1);
  // An unset LC_ALL was saved as an empty string, so it is removed again here rather than left set
  // to nothing.
  if (saved.empty()) unsetenv("LC_ALL");
}

#endif  // TELOX_HAVE_PDF

// A line has eleven fields: name, paper, columns, rows, label width and height, top and left
// margin, column and row pitch, and unit. For L7160 the width comes to 7.25 + 2 * 66.04 + 63.5 =
// 202.83 mm, which fits the 210 mm of A4. Names match without regard to case, and a faulty line is
// reported only when its own sheet is asked for.
TEST(LabelSheetTest, BuiltInSheetsAndTheUsersFile) {
  const std::string file =
      "# my sheets\n"
      "\n"
      "L7160 A4 3 7 63.5 38.1 15.15 7.25 66.04 38.1 mm\n"  // a user's line wins over the table's
      "Tiny Letter 2 2 1 1 1 1 2 2 in\n"
      "Wide A4 2 1 120 30 10 10 125 30 mm\n"  // 10 + 125 + 120 > 210
      "Short A4 3 7 63.5 38.1 mm\n"
      "Odd A4 3 7 63.5 38.1 15.15 7.25 66.04 38.1 pt\n"
      "Paper B9 1 1 10 10 1 1 10 10 mm\n";
  struct Case {
    const char* name;
    int columns, rows;
    const char* paper;
    const char* problem;
  } cases[] = {
      {"l7160", 3, 7, "A4", ""},
      {"5160", 3, 10, "Letter", ""},
      {"tiny", 2, 2, "Letter", ""},
      {"Wide", 0, 0, "", "label sheet Wide: labels do not lie on the paper"},
      {"Short", 0, 0, "", "label sheet Short: needs 11 fields"},
      {"Odd", 0, 0, "", "label sheet Odd: unit is not mm or in"},
      {"Paper", 0, 0, "", "label sheet Paper: unknown paper B9"},
      {"L9999", 0, 0, "", "no label sheet L9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem;
    const auto sheet = page::FindSheet(c.name, file, problem);
    EXPECT_EQ(problem, c.problem);
    // A sheet comes back exactly when the problem text is empty.
    ASSERT_EQ(sheet.has_value(), *c.problem == 0);
    if (!sheet) continue;
    EXPECT_EQ(sheet->columns, c.columns);
    EXPECT_EQ(sheet->rows, c.rows);
    EXPECT_EQ(sheet->paper.name, c.paper);
  }
  std::string problem;
  const auto letter = page::FindSheet("5160", "", problem);
  ASSERT_TRUE(letter);
  EXPECT_DOUBLE_EQ(letter->left, 13.5);  // 0.1875 in
  // 198 points are 2.75 in.
  EXPECT_DOUBLE_EQ(letter->columnPitch, 198);
}

TEST(ReadJobTest, LinesModesAndPageBreaks) {
  // The reset, condensed lines, CR LF ends, a blank page between two form
  // feeds, a control byte dropped, a last line without its end.
  const auto pages = page::ReadJob("\x1b@\x0f" "wide\r\n\r\n\x0c\x0c\x1b@narrow\x07\r\nlast\x0c\x1b@");
  // A form feed closes a page even when nothing is on it, so the second of the two in a row yields
  // the blank page. The last one is followed only by a reset, which opens no fourth page.
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_EQ(pages[0][0].text, "wide");
  EXPECT_TRUE(pages[0][0].condensed);
  EXPECT_EQ(pages[0][1].text, "");
  EXPECT_TRUE(pages[1].empty());
  ASSERT_EQ(pages[2].size(), 2u);
  EXPECT_EQ(pages[2][0].text, "narrow");
  // The reset before this line ended the condensed mode that the first page had switched on.
  EXPECT_FALSE(pages[2][0].condensed);
  EXPECT_EQ(pages[2][1].text, "last");
  EXPECT_TRUE(page::ReadJob("\x1b@").empty());
}

TEST(LayOutPagesTest, EveryLineWholeOnItsPage) {
  const page::FontMetrics font{0.6, 1.2};
  auto page = [](int lines, size_t width, bool condensed) {
    return JobPage(static_cast<size_t>(lines), page::JobLine{std::string(width, 'x'), condensed});
  };
  struct Case {
    const char* what;
    JobPage lines;
    int blockLines;
    size_t pages;
    double size;  // points
  } cases[] = {
      // 66 lines in 10 in; 80 columns in 7.5 in at 0.6 of the size
      {"letter, normal", page(60, 80, false), 0, 1, 9.09},
      {"condensed", page(60, 136, true), 0, 1, 6.62},
      {"a line wider than its mode", page(3, 180, false), 0, 1, 5},
      {"67 lines", page(67, 10, false), 0, 2, 9.09},
      {"labels of 6 lines kept whole", page(12 * 6, 32, false), 6, 2, 9.09},
      {"labels of 5 lines kept whole", page(14 * 5, 32, false), 5, 2, 9.09},
  };
  const page::Paper letter = *page::PaperNamed("letter");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pages = page::LayOutPages({c.lines}, letter, font, c.blockLines);
    ASSERT_EQ(pages.size(), c.pages);
    EXPECT_NEAR(pages[0].lines[0].size, c.size, 0.01);
    if (c.blockLines > 0) {
      EXPECT_EQ(pages[0].lines.size() % c.blockLines, 0u);
    }
    for (const auto& p : pages)
      for (const auto& l : p.lines) {
        EXPECT_LE(l.x + l.size * font.advance * static_cast<double>(l.text.size()), 612 - 36 + 0.01);
        // The y of a line is its top edge, counted downward from the top of the paper.
        EXPECT_LE(l.y + l.size * font.lineHeight, 792 - 36 + 0.01);
      }
  }
}

#ifdef TELOX_HAVE_PDF
// A PDF printer writing to a file of the folder.
class PdfFileTest : public ::testing::Test {
 protected:
  int Print(const std::string& path, const std::string& text, std::string* reason = nullptr) {
    PdfPrinter printer(PdfPrinter::Target::File, path, {});
    // A failed Write gives -1, which keeps it apart from the result of EndJob. The reason is
    // fetched while the printer still exists.
    const int e = printer.Write(text + "\r\n") != 0 ? -1 : printer.EndJob();
    if (reason != nullptr) *reason = printer.FailureReason();
    return e;
  }
  // The names in the folder.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // The link test comes first because is_regular_file follows links. A pipe falls to "other"
      // without being read, since opening one with no writer would block.
      names[name] = e.is_symlink() ? "link" : e.is_regular_file() ? dir.Read(name).substr(0, 5) : "other";
    }
    return names;
  }
  TempDir dir;
};

TEST_F(PdfFileTest, EachJobReplacesTheFileWhole) {
  dir.Write("real.pdf", "old");
  ASSERT_EQ(symlink("real.pdf", dir.File("out.pdf").c_str()), 0);
  EXPECT_EQ(Print(dir.File("out.pdf"), "first"), 0);
  EXPECT_EQ(Print(dir.File("out.pdf"), "second"), 0);
  // The link stays and its file is the last job; nothing else is left.
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{{"out.pdf", "link"}, {"real.pdf", "%PDF-"}}));
  // A missing folder; a device or a folder is not replaced. Each says why.
  ASSERT_EQ(mkfifo(dir.File("lp0").c_str(), 0600), 0);
  ASSERT_EQ(symlink("nowhere.pdf", dir.File("dangling.pdf").c_str()), 0);
  const struct {
    const char* name;
    std::string reason;
  } failures[] = {
      {"no/such/folder.pdf", "No such file or directory: " + dir.File("no/such/folder.pdf")},
      {"lp0", "Not a plain file: " + dir.File("lp0")},
      {".", "Not a plain file: " + dir.path()},
      {"dangling.pdf", "Not a plain file: " + dir.File("dangling.pdf")},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    std::string reason;
    // The 25 comes from EndJob, so Write had accepted the text before the target was refused.
    EXPECT_EQ(Print(dir.File(f.name), "x", &reason), 25);
    EXPECT_EQ(reason, f.reason);
  }
  // The four are out.pdf, real.pdf, lp0 and dangling.pdf. A leftover temporary or a new
  // nowhere.pdf would raise the count.
  EXPECT_EQ(Folder().size(), 4u);  // nothing but what was there
}

TEST_F(PdfFileTest, NumberedJobsTakeNoOthersFile) {
  dir.Write("job-2.pdf", "keep!");
  PdfPrinter printer(PdfPrinter::Target::File, dir.File("job-%n.pdf"), {});
  // One printer serves all three jobs and passes over a number whose file exists, so they become
  // 1, 3 and 4.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(printer.Write("page\r\n"), 0);
    EXPECT_EQ(printer.EndJob(), 0);
  }
  EXPECT_EQ(printer.Write("\x1b@"), 0);  // only a reset: no file
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{
                          {"job-1.pdf", "%PDF-"}, {"job-2.pdf", "keep!"}, {"job-3.pdf", "%PDF-"}, {"job-4.pdf", "%PDF-"}}));
  // A doubled percent sign yields one, and the n after it stays a letter.
  EXPECT_EQ(NumberedPath("a%%n-%n.pdf", 7), "a%n-7.pdf");
}

// Sheet and envelope names are checked when the printer is made, before any job. Case does not
// matter: mine finds Mine, and c5 is accepted.
TEST(MakePrinterTest, SettingsThatNameNothingAreRefused) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("telox"));
  dir.Write("telox/labels", "Mine A4 1 1 50 50 10 10 50 50 mm\n");
  struct Case {
    std::map<std::string, std::string> env;
    std::string problem;
  } cases[] = {
      {{{"TELOXPRN", "pdf:/tmp/x.pdf"}, {"TELOXLABELS", "mine"}, {"TELOXENVELOPE", "c5"}}, ""},
      {{{"TELOXPRN", "cups:Office"}, {"TELOXLABELS", "Continuous"}}, ""},
      {{{"TELOXPRN", "/dev/null"}, {"TELOXLABELS", "L9999"}}, ""},  // a text printer prints no sheets
      {{{"TELOXPRN", "cups"}, {"TELOXLABELS", "L9999"}},
       "TELOXLABELS=L9999: no label sheet L9999 (" + dir.File("telox/labels") + ")"},
      {{{"TELOXPRN", "cups"}, {"TELOXENVELOPE", "C6"}}, "TELOXENVELOPE=C6: not DL, C5 or 10"},
      {{{"TELOXPRN", "pdf:"}}, "TELOXPRN=pdf: names no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::map<std::string, std::string> env = c.env;
    // The user's sheets are read from telox/labels below this folder.
    env["XDG_CONFIG_HOME"] = dir.path();
    std::string problem;
    // Looking up a name the case lacks yields an empty string, so here an unset variable and an
    // empty one are the same.
    const auto printer = MakePrinter([&env](const std::string& n) { return env[n]; }, problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(printer != nullptr, problem.empty());
  }
}

#endif  // TELOX_HAVE_PDF

}  // namespace
