// The Linux printer: a file appended to with raw bytes, a device that takes
// nothing, a full disk, print commands that work, fail or end early, jobs of
// only control codes, and the spooler through a stand-in `lp` on PATH.
#include "platform/linux/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#ifdef TELOX_HAVE_PDF
#include "platform/linux/pdf_printer.h"
#endif
#include "support/command.h"
#include "support/temp_dir.h"

namespace {

const std::string Reset = "\x1b@";
const std::string Condensed = "\x0f";
constexpr double ShortTimeout = 0.3;

class LinuxPrinterTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(LinuxPrinterTest, AFileIsAppendedToWithRawBytes) {
  dir.Write("out.prn", "before\n");
  LinuxPrinter printer(dir.File("out.prn"));
  const std::string job = Reset + Condensed + "Ann \x81\r\n\x0c" + Reset;
  EXPECT_EQ(printer.Write(job.substr(0, 3)), 0);
  EXPECT_EQ(printer.Write(job.substr(3)), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(printer.Write(Reset), 0);  // a job of a reset alone still goes to a file
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("out.prn"), "before\n" + job + Reset);
}

TEST_F(LinuxPrinterTest, TheDefaultFileWhenNoPrinterIsNamed) {
  LinuxPrinter printer("");
  EXPECT_EQ(printer.Write("x"), 25);  // no default file: nowhere to print
  EXPECT_EQ(printer.EndJob(), 0);
  printer.SetDefaultFile(dir.File("TELOX.PRN"));
  EXPECT_EQ(printer.Write("line\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("TELOX.PRN"), "line\r\n");
}

TEST_F(LinuxPrinterTest, FaultsOfADevice) {
  // A full disk is out of paper; a missing folder a device fault.
  LinuxPrinter full("/dev/full");
  EXPECT_EQ(full.Write("x"), 27);
  EXPECT_EQ(full.Write("y"), 27);  // the rest of the job is skipped
  full.EndJob();
  LinuxPrinter missing(dir.File("no/such/folder"));
  EXPECT_EQ(missing.Write("x"), 25);

  // A device that takes nothing: a pipe whose reader does not read.
  const std::string fifo = dir.File("lp0");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinter stuck(fifo, ShortTimeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stuck.Write(std::string(1 << 20, 'x')), 25);
  EXPECT_EQ(stuck.Write("more"), 25);  // skipped at once, no second wait
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
  stuck.EndJob();
  ::close(reader);
}

TEST_F(LinuxPrinterTest, PrintCommands) {
  const std::string out = dir.File("cmd.out");
  struct Case {
    std::string command;
    std::string job;
    int result;
  } cases[] = {
      {"|cat >>" + out, Reset + "Ann\r\n\x0c" + Reset, 0},
      {"|false", "Ann\r\n", 25},
      {"|exit 3", "Ann\r\n", 25},
      {"|head -c 1 >/dev/null", std::string(1 << 20, 'x'), 25},  // ends early: a broken pipe
      {"|sleep 30", std::string(1 << 20, 'x'), 25},               // takes nothing
      {"|exec sleep 30", "Ann\r\n", 25},                          // does not end
      {"|no-such-command-here", "Ann\r\n", 25},
      {"|echo printed >>" + out, Reset, 0},  // a reset alone is not sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    LinuxPrinter printer(c.command, ShortTimeout);
    EXPECT_EQ(printer.Write(c.job), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(printer.EndJob(), c.result);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  }
  EXPECT_EQ(dir.Read("cmd.out"), Reset + "Ann\r\n\x0c" + Reset);
}

// A stand-in `lp` first on PATH that records its arguments and its input.
class SpoolerTest : public LinuxPrinterTest {
 protected:
  SpoolerTest() {
    dir.Write("lp", "#!/bin/sh\nfor a; do printf '%s|' \"$a\"; done >\"" + dir.File("lp.args") + "\"\ncat >\"" +
                        dir.File("lp.in") + "\"\n");
    chmod(dir.File("lp").c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    setenv("PATH", (dir.path() + ":" + savedPath_).c_str(), 1);
  }
  ~SpoolerTest() override { setenv("PATH", savedPath_.c_str(), 1); }

 private:
  std::string savedPath_;
};

TEST_F(SpoolerTest, PlainUtf8TextWithTheCondensedOption) {
  LinuxPrinter printer("lp-text:Office-Laser", ShortTimeout);
  // "Müller" and a frame corner in CP437, then a page break.
  EXPECT_EQ(printer.Write(Reset + Condensed + "M\x81ller \xda\r\n\x0c"), 0);
  EXPECT_EQ(printer.Write(Reset), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("lp.args"), "-d|Office-Laser|-o|cpi=17|");
  EXPECT_EQ(dir.Read("lp.in"), "M\xc3\xbcller \xe2\x94\x8c\n\x0c");
}

TEST_F(SpoolerTest, TheDefaultQueueAndJobsOfOnlyControlCodes) {
  LinuxPrinter printer("lp-text", ShortTimeout);
  EXPECT_EQ(printer.Write(Reset), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_FALSE(dir.Exists("lp.args"));  // nothing to print: the spooler is not asked
  EXPECT_EQ(printer.Write("Ann\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("lp.args"), "");
  EXPECT_EQ(dir.Read("lp.in"), "Ann\n");
}

#ifdef TELOX_HAVE_PDF
// The spooler's PDF target: the queue asked for its paper, a PDF on it.
TEST_F(SpoolerTest, PdfOnTheQueuesDefaultPaper) {
  if (std::system("command -v pdfinfo >/dev/null") != 0) GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
  dir.Write("lpoptions", "#!/bin/sh\necho \"$*\" >>\"" + dir.File("lpoptions.args") +
                             "\"\ncase \"$*\" in *-l) echo 'PageSize/Media Size: A4 *Letter Legal';; esac\n");
  chmod(dir.File("lpoptions").c_str(), 0755);
  std::string problem;
  PdfPrinter printer(PdfPrinter::Target::Spooler, "Office", {page::FindSheet("L7160", "", problem), std::nullopt},
                     ShortTimeout);
  EXPECT_EQ(printer.Write(Reset + "Ann\r\n\x0c" + Reset), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("lp.args"), "-d|Office|");
  EXPECT_TRUE(dir.Read("lp.in").starts_with("%PDF-"));
  const std::string info = dir.File("lp.in");
  EXPECT_NE(CommandOutput("pdfinfo " + info).find("612 x 792 pts (letter)"), std::string::npos);
  // Labels on the sheet ask for the sheet's paper; the queue is asked once.
  printer.SetJobKind({PrintJobKind::Labels, 6});
  EXPECT_EQ(printer.Write("Ann\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(dir.Read("lp.args"), "-d|Office|-o|media=iso_a4_210x297mm|");
  EXPECT_EQ(dir.Read("lpoptions.args"), "-p Office -l\n-p Office\n");
}

#endif  // TELOX_HAVE_PDF

}  // namespace
