// The Linux printer: a file appended to with raw bytes, a job sent in blocks,
// failures and their reasons (a device that takes nothing, a full disk, print
// commands that fail, end early, take nothing or do not end), jobs of only
// control codes, a canceled job and a program that ends while its command
// runs, and the spooler through a stand-in `lp` on PATH.
#include "platform/linux/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// A whole job: its bytes written, then its end. Answers the first failure
// (a failure answered to a write is not answered again at the end).
int Job(LinuxPrinter& printer, const std::string& bytes) {
  const int e = printer.Write(bytes);
  const int end = printer.EndJob();
  return e != 0 ? e : end;
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST_F(LinuxPrinterTest, TheDefaultFileWhenNoPrinterIsNamed) {
  LinuxPrinter printer("");
  EXPECT_EQ(Job(printer, "x"), 25);  // no default file: nowhere to print
  EXPECT_EQ(printer.FailureReason(), "no printer file");
  printer.SetDefaultFile(dir.File("TELOX.PRN"));
  EXPECT_EQ(Job(printer, "line\r\n"), 0);
  EXPECT_EQ(printer.FailureReason(), "");
  EXPECT_EQ(dir.Read("TELOX.PRN"), "line\r\n");
}

TEST_F(LinuxPrinterTest, AJobGoesOutInBlocks) {
  // A device whose reader reads only when asked: the bytes written stay queued
  // until they are sent.
  const std::string fifo = dir.File("lp0");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinter printer(fifo, ShortTimeout);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(printer.Write("a line of the listing\r\n"), 0);
  EXPECT_EQ(printer.Queued(), 23000u);
  char buffer[65536];
  EXPECT_LE(::read(reader, buffer, sizeof buffer), 0);  // nothing has gone yet
  EXPECT_EQ(printer.Send(0.1), 0);
  EXPECT_EQ(printer.Queued(), 0u);
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 23000);  // in one write
  EXPECT_EQ(printer.EndJob(), 0);
  ::close(reader);
}

TEST_F(LinuxPrinterTest, FailuresAndTheirReasons) {
  const std::string fifo = dir.File("stuck");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a device that takes nothing
  ASSERT_GE(reader, 0);
  const std::string out = dir.File("cmd.out");
  const std::string big(1 << 20, 'x');
  struct Case {
    std::string target;
    std::string job;
    int result;
    std::string reason;
  } cases[] = {
      {"/dev/full", "x", 27, "No space left on device: /dev/full"},
      {dir.File("no/such.prn"), "x", 25, "No such file or directory: " + dir.File("no/such.prn")},
      {fifo, big, 25, fifo + " took nothing for 0.3 s"},
      {"|cat >>" + out, Reset + "Ann\r\n\x0c" + Reset, 0, ""},
      {"|echo printed >>" + out, Reset, 0, ""},  // a reset alone is not sent
      {"|false", "Ann\r\n", 25, "command exited with status 1"},
      {"|cat >/dev/null; exit 3", "Ann\r\n", 25, "command exited with status 3"},
      {"|cat >/dev/null; echo 'lp: no such queue' >&2; exit 1", "Ann\r\n", 25, "lp: no such queue"},
      {"|no-such-command-here", "Ann\r\n", 25, "not found"},
      {"|kill -9 $$", "Ann\r\n", 25, "command ended by signal 9"},
      // Commands that end before they have taken the whole job.
      {"|true", "Ann\r\n", 25, "command ended before taking the whole job"},
      {"|head -c 1 >/dev/null", big, 25, "command ended before taking the whole job"},
      // A command that takes nothing, and one that takes the job and does not end.
      {"|sleep 30", big, 25, "command took nothing for 0.3 s"},
      {"|exec sleep 30", "Ann\r\n", 25, "command took nothing for 0.3 s"},
      {"|cat >/dev/null; exec sleep 30", "Ann\r\n", 25, "command did not end within 0.3 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    LinuxPrinter printer(c.target, ShortTimeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Job(printer, c.job), c.result);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_NE(printer.FailureReason().find(c.reason), std::string::npos) << printer.FailureReason();
    if (c.reason.empty()) {
      EXPECT_EQ(printer.FailureReason(), "");
    }
  }
  EXPECT_EQ(dir.Read("cmd.out"), Reset + "Ann\r\n\x0c" + Reset);
  ::close(reader);
}

TEST_F(LinuxPrinterTest, APrintProgramWithoutAShell) {
  const std::string out = dir.File("program.out");
  EXPECT_EQ(RunPrintCommand({"dd", "of=" + out, "status=none"}, "%PDF-1.7 $HOME\n", ShortTimeout), 0);
  EXPECT_EQ(dir.Read("program.out"), "%PDF-1.7 $HOME\n");  // no shell read it
  EXPECT_EQ(RunPrintCommand({"true"}, "%PDF-1.7\n", ShortTimeout), 25);  // did not take it
  EXPECT_EQ(RunPrintCommand({"no-such-program-here"}, "%PDF-1.7\n", ShortTimeout), 25);
}

// True when a process of that number still runs (a zombie counts as gone).
bool Runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  return stat >> pidText >> name >> state && state != "Z";
}

pid_t PidIn(const TempDir& dir, const std::string& name) {
  for (int i = 0; i < 200 && dir.Read(name).empty(); ++i) usleep(10000);
  return static_cast<pid_t>(std::atol(dir.Read(name).c_str()));
}

TEST_F(LinuxPrinterTest, ACanceledJobEndsItsCommandAtOnce) {
  // A command that reads slowly and one that reads nothing, each with a
  // program of its own in the background (the job's process group).
  struct Case {
    std::string command;
    size_t bytes;
  } cases[] = {
      {"|sleep 30 & echo $! >" + dir.File("pid") + "; while read -r l; do sleep 0.2; done", 1 << 20},
      {"|sleep 30 & echo $! >" + dir.File("pid") + "; wait", 10},
      {"|trap '' TERM INT HUP; sleep 30 & echo $! >" + dir.File("pid") + "; wait", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ::unlink(dir.File("pid").c_str());
    LinuxPrinter printer(c.command, 10.0);
    ASSERT_EQ(printer.Write(std::string(c.bytes, 'x') + "\n"), 0);
    // The program's slices: each wait is short, the job is not done.
    for (int i = 0; i < 3; ++i) {
      const auto slice = std::chrono::steady_clock::now();
      EXPECT_EQ(printer.EndJobFor(0.05), Printer::Busy);
      EXPECT_LT(SecondsSince(slice), 0.5);
    }
    const pid_t background = PidIn(dir, "pid");
    ASSERT_GT(background, 0);
    ASSERT_TRUE(Runs(background));
    const auto start = std::chrono::steady_clock::now();
    printer.CancelJob();
    EXPECT_LT(SecondsSince(start), 1.0);
    for (int i = 0; i < 100 && Runs(background); ++i) usleep(10000);
    EXPECT_FALSE(Runs(background));
    EXPECT_EQ(printer.EndJob(), 0);  // nothing left of it
  }
}

// The numbers of the processes a command wrote to `name` ("PID PID ...").
std::vector<pid_t> PidsIn(const TempDir& dir, const std::string& name) {
  for (int i = 0; i < 200 && dir.Read(name).find('\n') == std::string::npos; ++i) usleep(10000);
  std::vector<pid_t> pids;
  std::istringstream words(dir.Read(name));
  for (pid_t pid; words >> pid;) pids.push_back(pid);
  return pids;
}

// The handler of an ending signal as the machine has it: the groups of the
// commands are asked to end, then the program ends by the signal.
void OnEndingSignal(int sig) {
  ChildProcess::SignalAllGroups();
  signal(sig, SIG_DFL);
  raise(sig);
}

TEST_F(LinuxPrinterTest, ACommandEndsWithTheProgram) {
  // A command that ends on SIGTERM, and one that ignores every signal the
  // program's end can send but SIGKILL, with a program of its own in the
  // background; the program ended by a signal it handles, and killed
  // outright.
  const std::string pids = dir.File("pid");
  const std::string commands[] = {
      "|echo $$ >" + pids + "; exec sleep 30",
      "|trap '' TERM INT HUP; sleep 30 & echo $$ $! >" + pids + "; wait",
  };
  for (const std::string& command : commands) {
    for (const int ending : {SIGINT, SIGKILL}) {
      SCOPED_TRACE(command + (ending == SIGKILL ? " SIGKILL" : " SIGINT"));
      ::unlink(pids.c_str());
      const pid_t program = fork();
      ASSERT_GE(program, 0);
      if (program == 0) {
        signal(SIGINT, OnEndingSignal);
        LinuxPrinter printer(command, 10.0);
        printer.Write("Ann\r\n");
        printer.EndJobFor(0.2);
        for (;;) pause();
      }
      const std::vector<pid_t> started = PidsIn(dir, "pid");
      ASSERT_FALSE(started.empty());
      kill(program, ending);
      int status = 0;
      waitpid(program, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending);
      for (const pid_t pid : started) {
        for (int i = 0; i < 200 && Runs(pid); ++i) usleep(10000);
        EXPECT_FALSE(Runs(pid)) << pid;
      }
    }
  }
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
  EXPECT_EQ(printer.FailureReason(), "");
  // A spooler that refuses the job: its first line of errors is the reason.
  dir.Write("lp", "#!/bin/sh\ncat >/dev/null\necho 'lp: no such queue' >&2\nexit 1\n");
  EXPECT_EQ(printer.Write("Ann\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 25);
  EXPECT_EQ(printer.FailureReason(), "lp: no such queue");
}

#endif  // TELOX_HAVE_PDF

}  // namespace
