// The LOG item of the printing menu: the call log for a range of dates on the
// screen (19 rows a page in the screen's colours, a key between pages, long
// lines wrapped) and on the printer (56 lines a page, long lines broken), the
// range limits, a missing log, cancelling, and a log read block by block in
// bounded memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/log/call_log.h"
#include "tx66/printing/printing.h"

namespace {

const std::string Reset = "\x1b@";
const std::string FormFeed = "\x0c";

std::string Entry(const std::string& date, int n) {
  return date + " 09:00:00 00:01:00  Caller" + std::to_string(n) + "   555-01" + std::to_string(n % 100);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class LogListingTest : public SimTest {
 protected:
  // TELOX.LOG with its header and the lines.
  void Log(const std::vector<std::string>& lines) {
    std::string text = LogHeader();
    for (const std::string& l : lines) text += l + "\r\n";
    dir.Write("TELOX.LOG", text);
  }
  void Range(const std::string& from, const std::string& to, int16_t printer) {
    p->log.LogFromDate = from;
    p->log.LogToDate = to;
    p->log.LogToPrinter = printer;
  }
  // LOG, then GO in the range dialog.
  void ChooseLogAndGo() {
    sim.ThenType("\r");
    sim.ThenType("\r");
  }
  // The text rows 1 to 25 when the program next waits, then a key; the
  // attributes of rows 1 to 24 go to `attributes` when it is given.
  void Screen(std::vector<std::string>& rows, std::vector<int>* attributes = nullptr) {
    sim.Then([&rows, attributes](SimMachine& m) {
      for (int r = 1; r <= 25; ++r) rows.push_back(TrimRight(m.RowText(r)));
      for (int r = 1; attributes != nullptr && r <= 24; ++r)
        for (int c = 1; c <= 80; ++c) attributes->push_back(m.Attr(r, c));
      m.Key(key::Enter);
    });
  }
  void RunMenu() {
    sim.ThenType("C\r");
    PrintMenu(*p, "C:\\", -1);
    EXPECT_TRUE(sim.ScriptDone());
  }
};

TEST_F(LogListingTest, OnTheScreenPageByPage) {
  std::vector<std::string> lines = {Entry("04-30-1991", 1), "     April note"};
  for (int i = 1; i <= 20; ++i) lines.push_back(Entry("05-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "-1991", i));
  const std::string longNote = "     May note " + std::string(90, 'x');
  lines.insert(lines.begin() + 3, longNote);  // after the first May entry
  lines.push_back(Entry("06-01-1991", 99));
  lines.push_back(Entry("05-31-1991", 98));  // after a later entry: not listed
  Log(lines);
  Range("05011991", "05311991", 0);
  ChooseLogAndGo();
  std::vector<std::string> first, second;
  std::vector<int> attributes;
  Screen(first, &attributes);
  Screen(second);
  RunMenu();

  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[0], std::string(80, '='));
  EXPECT_EQ(first[1], std::string(29, ' ') + "T E L O X    L O G");
  EXPECT_EQ(first[3], "DATE       TIME     LENGTH    CALLED");
  EXPECT_EQ(first[4], Entry("05-01-1991", 1));
  // The long note goes on in the next row, and both rows count in the 19.
  EXPECT_EQ(first[5], longNote.substr(0, 80));
  EXPECT_EQ(first[6], longNote.substr(80));
  EXPECT_EQ(first[22], Entry("05-17-1991", 17));
  EXPECT_EQ(first[23], "");
  EXPECT_NE(first[24].find("Press any key or button to continue"), std::string::npos);
  // The log in WindowFore on ScreenBack (bright white on cyan), not blinking.
  for (size_t i = 0; i < attributes.size(); ++i) ASSERT_EQ(attributes[i], 0x3F) << "cell " << i;
  ASSERT_EQ(second.size(), 25u);
  EXPECT_EQ(second[1], std::string(29, ' ') + "T E L O X    L O G");
  EXPECT_EQ(second[4], Entry("05-18-1991", 18));
  EXPECT_EQ(second[6], Entry("05-20-1991", 20));
  EXPECT_EQ(second[7], "");
  // A listing on the screen sends the printer nothing.
  EXPECT_TRUE(sim.printer.jobs.empty());
  EXPECT_TRUE(sim.printer.current.empty());
}

TEST_F(LogListingTest, ALineThatWouldRunOverThePageBeginsTheNext) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 18; ++i) lines.push_back(Entry("05-19-1991", i));
  const std::string longNote = "     " + std::string(150, 'n');
  lines.push_back(longNote);
  Log(lines);
  Range("", "", 0);
  ChooseLogAndGo();
  std::vector<std::string> first, second;
  Screen(first);
  Screen(second);
  RunMenu();
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[21], Entry("05-19-1991", 18));
  EXPECT_EQ(first[22], "");
  ASSERT_EQ(second.size(), 25u);
  EXPECT_EQ(second[4], longNote.substr(0, 80));
  EXPECT_EQ(second[5], longNote.substr(80));
}

TEST_F(LogListingTest, OnThePrinterWithPagesOf56Lines) {
  struct Case {
    int entries;
    bool longNote;  // a note of two printed lines after the first entry
    size_t pages;
  } cases[] = {{0, false, 1}, {56, false, 1}, {57, false, 2}, {55, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    sim.printer.jobs.clear();
    std::vector<std::string> lines;
    for (int i = 1; i <= c.entries; ++i) lines.push_back(Entry("05-19-1991", i));
    if (c.longNote) lines.insert(lines.begin() + 1, "     " + std::string(100, 'n'));
    Log(lines);
    Range("", "", -1);  // FROM and TO empty: the whole log
    ChooseLogAndGo();
    RunMenu();
    ASSERT_EQ(sim.printer.jobs.size(), 1u);
    const std::string& job = sim.printer.jobs[0];
    EXPECT_EQ(Count(job, "T E L O X    L O G"), c.pages);
    EXPECT_EQ(Count(job, FormFeed), c.pages);
    EXPECT_EQ(Count(job, "Caller"), static_cast<size_t>(c.entries));
    EXPECT_TRUE(job.ends_with(FormFeed + Reset));
  }
}

TEST_F(LogListingTest, TheBoundsOfTheRange) {
  Log({Entry("04-30-1991", 1), "     note of 1", Entry("05-19-1991", 2), "     note of 2",
       Entry("06-01-1991", 3), Entry("05-20-1991", 4)});
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> listed;
  } cases[] = {
      {"05191991", "05191991", {Entry("05-19-1991", 2), "     note of 2"}},
      {"", "05191991", {Entry("04-30-1991", 1), "     note of 1", Entry("05-19-1991", 2), "     note of 2"}},
      {"05201991", "", {Entry("06-01-1991", 3), Entry("05-20-1991", 4)}},
      {"05201991", "05311991", {}},  // the June entry ends it before the later May one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to);
    sim.printer.jobs.clear();
    Range(c.from, c.to, -1);
    ChooseLogAndGo();
    RunMenu();
    ASSERT_EQ(sim.printer.jobs.size(), 1u);
    const std::string& job = sim.printer.jobs[0];
    std::string expected;
    for (const std::string& l : c.listed) expected += l + "\r\n";
    const std::string header = "DATE       TIME     LENGTH    CALLED\r\n";
    EXPECT_EQ(job.substr(job.find(header) + header.size()), expected + FormFeed + Reset);
  }
}

TEST_F(LogListingTest, LongLinesBreakOnThePrinter) {
  const std::string longNote = "     " + std::string(100, 'n');
  Log({Entry("05-19-1991", 1), longNote});
  Range("", "", -1);
  ChooseLogAndGo();
  RunMenu();
  ASSERT_EQ(sim.printer.jobs.size(), 1u);
  EXPECT_NE(sim.printer.jobs[0].find(longNote.substr(0, 80) + "\r\n" + longNote.substr(80) + "\r\n"),
            std::string::npos);
}

TEST_F(LogListingTest, NoLogFile) {
  Range("", "", 0);
  ChooseLogAndGo();
  bool shown = false;
  sim.Then([&shown](SimMachine& m) {
    shown = m.FindRow("Can't open Logfile") != 0;
    m.Key(key::Esc);
  });
  RunMenu();
  EXPECT_TRUE(shown);
}

TEST_F(LogListingTest, EscapeCancelsTheScreenListing) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back(Entry("05-19-1991", i));
  Log(lines);
  Range("", "", 0);
  sim.ThenType("\r");
  sim.ThenType("\r\x1b");  // GO, and ESC for the cancel test after the first line
  bool canceled = false;
  sim.Then([&canceled](SimMachine& m) {
    canceled = m.FindRow("Printing canceled") != 0;
    m.Key(key::Esc);
  });
  RunMenu();  // no key at the end after a cancel: the menu comes next
  EXPECT_TRUE(canceled);
  EXPECT_TRUE(sim.printer.jobs.empty());
}

// The host calls that count the bytes read.
class CountingReads : public HostFileCalls {
 public:
  ssize_t Read(int fd, void* data, size_t size) override {
    const ssize_t n = HostFileCalls::Read(fd, data, size);
    if (n > 0) bytesRead += static_cast<size_t>(n);
    return n;
  }
  size_t bytesRead = 0;
};

TEST_F(LogListingTest, TheFirstPageShowsBeforeTheRestIsRead) {
  std::string text = LogHeader();
  for (int i = 1; i <= 20000; ++i) text += Entry("05-19-1991", i) + "\r\n";  // about 1 MB
  dir.Write("TELOX.LOG", text);
  auto reads = std::make_shared<CountingReads>();
  sim.Files().SetHostCalls(reads);
  Range("", "", 0);
  ChooseLogAndGo();
  size_t readAtFirstPage = 0;
  sim.Then([&](SimMachine& m) {
    readAtFirstPage = reads->bytesRead;
    m.Key(key::Enter);  // the next page, and ESC for the cancel test after its first line
    m.Key(key::Esc);
  });
  sim.ThenKey(key::Esc);  // "Printing canceled" ends
  sim.ThenType("C\r");
  PrintMenu(*p, "C:\\", -1);
  EXPECT_GT(readAtFirstPage, 0u);
  EXPECT_LE(readAtFirstPage, 256u * 1024);
}

// A log of 1 GiB without a line end, listed on the screen in a process whose
// address space is limited to far less: the header alone is shown.
TEST_F(LogListingTest, AHugeLogWithoutLineEndsUnderAnAddressLimit) {
  const std::string log = dir.File("TELOX.LOG");
  std::ofstream(log).close();
  ASSERT_EQ(truncate(log.c_str(), off_t{1} << 30), 0);  // a sparse file of NUL bytes
  Range("", "", 0);
  ChooseLogAndGo();
  std::vector<std::string> page;
  Screen(page);
  sim.ThenType("C\r");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    // The address space now, and 256 MiB more: far below the log's size.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
    const struct rlimit as = {limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0) _exit(3);
#endif
    try {
      PrintMenu(*p, "C:\\", -1);
    } catch (...) {
      _exit(2);
    }
    const bool headerAlone = page.size() == 25 && page[3] == "DATE       TIME     LENGTH    CALLED" && page[4].empty();
    _exit(sim.ScriptDone() && headerAlone ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
