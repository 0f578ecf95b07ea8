// The PDF printers: the PDF file replaced or numbered through telox-pdf, and
// the printer settings that are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#ifdef TELOX_HAVE_PDF
#include "platform/linux/pdf_printer.h"
#endif
#include "platform/linux/printer_target.h"
#include "support/temp_dir.h"

namespace {

#ifdef TELOX_HAVE_PDF
// A PDF printer writing to a file of the folder.
class PdfFileTest : public ::testing::Test {
 protected:
  int Print(const std::string& path, const std::string& text, std::string* reason = nullptr) {
    PdfPrinter printer(PdfPrinter::Target::File, path, {});
    // A target that cannot be written fails the job's first write.
    int e = printer.Write(text + "\r\n");
    if (e == 0) e = printer.EndJob();
    if (reason != nullptr) *reason = printer.FailureReason();
    return e;
  }
  // The names in the folder.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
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
    EXPECT_EQ(Print(dir.File(f.name), "x", &reason), 25);
    EXPECT_EQ(reason, f.reason);
  }
  EXPECT_EQ(Folder().size(), 4u);  // nothing but what was there
}

TEST_F(PdfFileTest, ACanceledJobLeavesNothingAndDeadWritersTemporariesGo) {
  // The temporary of a writer that has died, and one of a writer that runs.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  dir.Write(".out.pdf.tmp" + std::to_string(gone) + "-0", "dead");
  dir.Write(".out.pdf.tmp1-0", "init's");
  PdfPrinter printer(PdfPrinter::Target::File, dir.File("out.pdf"), {});
  EXPECT_EQ(printer.Write("Ann\r\n"), 0);
  printer.CancelJob();
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{{".out.pdf.tmp1-0", "init'"}}));
  EXPECT_EQ(printer.Write("Bob\r\n"), 0);
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{{".out.pdf.tmp1-0", "init'"}, {"out.pdf", "%PDF-"}}));
}

TEST_F(PdfFileTest, NumberedJobsTakeNoOthersFile) {
  dir.Write("job-2.pdf", "keep!");
  PdfPrinter printer(PdfPrinter::Target::File, dir.File("job-%n.pdf"), {});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(printer.Write("page\r\n"), 0);
    EXPECT_EQ(printer.EndJob(), 0);
  }
  EXPECT_EQ(printer.Write("\x1b@"), 0);  // only a reset: no file
  EXPECT_EQ(printer.EndJob(), 0);
  EXPECT_EQ(Folder(), (std::map<std::string, std::string>{
                          {"job-1.pdf", "%PDF-"}, {"job-2.pdf", "keep!"}, {"job-3.pdf", "%PDF-"}, {"job-4.pdf", "%PDF-"}}));
  EXPECT_EQ(NumberedPath("a%%n-%n.pdf", 7), "a%n-7.pdf");
}

TEST(MakePrinterTest, SettingsThatNameNothingAreRefused) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("telox"));
  dir.Write("telox/labels", "Mine A4 1 1 50 50 10 10 50 50 mm\n");
  // telox-pdf finds the sheet file as the user's environment says.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  const std::string filter = std::getenv("TELOXPDF");
  struct Case {
    std::map<std::string, std::string> env;
    std::string problem;
  } cases[] = {
      {{{"TELOXPRN", "pdf:/tmp/x.pdf"}, {"TELOXLABELS", "mine"}, {"TELOXENVELOPE", "c5"}}, ""},
      {{{"TELOXPRN", "cups:Office"}, {"TELOXLABELS", "Continuous"}, {"TELOXENVELOPE", "10-Window"}}, ""},
      {{{"TELOXPRN", "/dev/null"}, {"TELOXLABELS", "L9999"}}, ""},  // a text printer prints no sheets
      {{{"TELOXPRN", "cups"}, {"TELOXLABELS", "L9999"}},
       "TELOXLABELS=L9999: no label sheet L9999 (" + dir.File("telox/labels") + ")"},
      {{{"TELOXPRN", "cups"}, {"TELOXENVELOPE", "C6"}},
       "TELOXENVELOPE=C6: not DL, C5, 10, DL-window, C5-window or 10-window"},
      {{{"TELOXPRN", "pdf:"}}, "TELOXPRN=pdf: names no file"},
      {{{"TELOXPRN", "cups"}, {"TELOXPDF", dir.File("none")}},
       "TELOXPRN=cups: telox-pdf not found (beside tx66, TELOXPDF or PATH)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::map<std::string, std::string> env = c.env;
    env.emplace("TELOXPDF", filter);
    std::string problem;
    const auto printer = MakePrinter([&env](const std::string& n) { return env[n]; }, problem);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(printer != nullptr, problem.empty());
  }
  unsetenv("XDG_CONFIG_HOME");
}

#endif  // TELOX_HAVE_PDF

}  // namespace
