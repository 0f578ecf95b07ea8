// The converter's dialogue on a scripted console over real files: the
// transcripts of whole runs, the refusals, the end of input, and failing
// writes, syncs and renames that leave the old file whole.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <fstream>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "conv3to6/dialogue.h"
#include "platform/dos_files.h"
#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

// A console that reads from a script and keeps what is written. It does not
// echo, as a pipe does not, so the dialogue shows each line read.
class ScriptConsole : public Console {
 public:
  // GetLine takes these from the front, one for each line it is asked for. An empty queue makes it
  // return false, which stands for the end of input, so a script that is too short ends the run
  // and does not hang the test.
  std::deque<std::string> lines;  // answers to the file-name question
  // Used up one at a time by ReadKey, including a key that answers nothing: with "xN" the x is
  // taken and passed over, and N is the answer to the same question.
  std::string keys;               // keys of the Y/N answers, in order
  std::string out, errors;
  int clears = 0;

  // The marker goes into the transcript itself, so the expected texts fix when the screen is
  // cleared as well as what is printed.
  void ClearScreen() override {
    ++clears;
    out += "[clear]";
  }
  void ShowCursor() override {}
  bool ReadKey(char& key) override {
    if (keys.empty()) return false;
    key = keys[0];
    keys.erase(0, 1);
    return true;
  }
  // Kept apart from `out`, with a line end added to each message; that is why the expected errors
  // end in "\n".
  void Error(std::string_view message) override { errors += std::string(message) + "\n"; }

 protected:
  void Put(std::string_view text) override { out += text; }
  bool GetLine(std::string& line) override {
    if (lines.empty()) return false;
    line = lines.front();
    lines.pop_front();
    return true;
  }
  bool EchoesLines() const override { return false; }
};

// Host calls of which one kind fails from its (skip + 1)-th call on.
class FailingCalls : public HostFileCalls {
 public:
  // NoFault is passed to Fails by none of the overrides, so with it the host calls go through to
  // the real ones.
  enum Kind { NoFault, Writes, Fsyncs, Links, Renames };
  Kind kind = NoFault;
  // Counted down by Fails and left below zero after a fault, so it must be set again before the
  // object is used for another case.
  int skip = 0;
  int error = EIO;

  // A failing call does not reach the host at all: it returns -1 with errno set, and no byte is
  // written.
  ssize_t Write(int fd, const void* data, size_t size) override {
    return Fails(Writes) ? -1 : HostFileCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override { return Fails(Fsyncs) ? -1 : HostFileCalls::Fsync(fd); }
  int Link(const char* from, const char* to) override { return Fails(Links) ? -1 : HostFileCalls::Link(from, to); }
  int Rename(const char* from, const char* to) override {
    return Fails(Renames) ? -1 : HostFileCalls::Rename(from, to);
  }

 private:
  bool Fails(Kind k) {
    // The kind is compared first, so calls of other kinds do not use up the count. With kind
    // Fsyncs and skip 2, the first two fsyncs see 2 and 1 and pass; the third sees 0 and fails,
    // and so do those after it.
    if (k != kind || skip-- > 0) return false;
    errno = error;
    return true;
  }
};

// An old file of three entries, one with a phone number that is too long.
const std::string OldFile =
    "\"TELOX3 PHONE DIRECTORY\",3,1,0,\"ATZ\"\r\n"
    "\"9,\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
    "\"Smith, Ann\",\"555-0101\",\"home\"\r\n"
    "\"Bob Jones\",\"1-800-555-0102 ext. 12345 (office)\",\"\"\r\n"
    "\"Carol\",\"555-0103\",\"\"\r\n";

// The folder, the drive mapping, the host calls and the console are members, so each test starts
// with fresh ones. A test that runs the converter several times must itself clear the console and
// tidy the folder.
class Converter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.File("phones"));
    // The name is in lower case on disk while the converter asks for HOME.DIR, so the runs also
    // depend on names being found whatever their case.
    dir.Write("phones/home.dir", OldFile);
    files.MapDrive('C', dir.path());
    files.SetCurrentDirectory(dir.path());
    // The pointer is shared, so a test can still choose a fault through `calls` after this; until
    // then no call fails.
    files.SetHostCalls(calls);
  }

  // Replaces both scripts but leaves `out` and `errors` to grow from run to run. The result is the
  // exit status: 0 for a normal end, 1 for a fatal error, 75 when a file is held by another
  // program.
  int Run(std::deque<std::string> answers, std::string keys) {
    console.lines = std::move(answers);
    console.keys = std::move(keys);
    return RunConverter(console, files);
  }
  std::string Phones(const std::string& name) const { return dir.Read("phones/" + name); }
  bool InPhones(const std::string& name) const { return dir.Exists("phones/" + name); }
  // The names in the phones folder.
  std::set<std::string> Listing() const {
    // A sorted set does not depend on the order in which the folder is read, and comparing it
    // whole also catches a temporary file left behind.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("phones")))
      names.insert(e.path().filename().string());
    return names;
  }

  TempDir dir;
  DosFiles files;
  std::shared_ptr<FailingCalls> calls = std::make_shared<FailingCalls>();
  ScriptConsole console;
};

// Typed in lower case with another extension: the converter turns it into C:\PHONES\HOME.DIR.
const char* const Name = "c:\\phones\\home.txt";
// The phone number of entry 2 has 34 characters, two more than the field holds, so a cut is
// reported; the other two entries fit.
const char* const Written =
    "A phone directory 'C:\\PHONES\\NEW.DIR' has been written containing 3 records.\n"
    "Entry 2 (Bob Jones): Phone cut to 32 characters\n";

}  // namespace

TEST_F(Converter, NoToBothQuestionsLeavesTheOldFileAndWritesNewDir) {
  std::filesystem::permissions(dir.File("phones/home.dir"), std::filesystem::perms(0600));
  // "xN" answers the config question and "n" the rename question. The question is printed once
  // although two keys are read for it.
  EXPECT_EQ(Run({Name}, "xN" "n"), 0);
  EXPECT_EQ(console.out,
            "[clear]\nEnter file to convert: c:\\phones\\home.txt\n"
            "Do you want to create a config file from the config info in this file? (Y/N): \n"s +
                Written + "Want to rename C:\\PHONES\\NEW.DIR to C:\\PHONES\\HOME.DIR? (Y/N): \n");
  EXPECT_EQ(console.errors, "");
  EXPECT_EQ(Phones("home.dir"), OldFile);
  // Four records of 194 bytes: the header and three entries. An entry is six texts of 32 bytes and
  // two more bytes, 6 * 32 + 2 = 194, so the first one starts at byte 194.
  EXPECT_EQ(Phones("NEW.DIR").size(), 4u * 194);
  EXPECT_EQ(Phones("NEW.DIR").substr(194, 10), "Smith, Ann");
  // As private as the old file.
  EXPECT_EQ(std::filesystem::status(dir.File("phones/NEW.DIR")).permissions(), std::filesystem::perms(0600));
  EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "NEW.DIR"}));
}

TEST_F(Converter, YesToBothWritesTheConfigAndKeepsTheOldFileAsBackup) {
  dir.Write("phones/HOME.BAK", "an older backup");
  dir.Write("phones/NEW.DIR", "a NEW.DIR of an earlier run");
  // Three keys for three questions: replace NEW.DIR, write the config file, rename. The first
  // question comes up because NEW.DIR exists before the run.
  EXPECT_EQ(Run({Name}, "yyY"), 0);
  EXPECT_EQ(console.out,
            "[clear]\nEnter file to convert: c:\\phones\\home.txt\n"
            "C:\\PHONES\\NEW.DIR exists already. Replace it (the old one is kept as C:\\PHONES\\NEW.BAK)? (Y/N): \n"
            "Do you want to create a config file from the config info in this file? (Y/N): \n"
            "A config file 'C:\\PHONES\\TELOX.CFG' has been written.\n\n"s +
                Written +
                "Want to rename C:\\PHONES\\NEW.DIR to C:\\PHONES\\HOME.DIR? (Y/N): \n"
                "C:\\PHONES\\HOME.DIR has been renamed C:\\PHONES\\HOME.BAK\n"
                "The new file has been named C:\\PHONES\\HOME.DIR\n");
  // The older backup is overwritten without a question of its own.
  EXPECT_EQ(Phones("HOME.BAK"), OldFile);
  EXPECT_EQ(Phones("home.dir").size(), 4u * 194);
  EXPECT_EQ(Phones("home.dir").substr(0, 16), "TELOX6 DIRECTORY");
  // The display flags 3 give 3 mod 2 = 1 and 3 div 2 = 1, the first two values; sound 1 and
  // dialing 0 follow. Of the ten prefixes, "9," is filled and nine are empty.
  EXPECT_EQ(Phones("TELOX.CFG"),
            "1,1,1,0,0,0,0,0,0,0\r\n\"ATZ\"\r\n"
            "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
            "\"9,\"\r\n"
            "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n");
  // The NEW.DIR of the earlier run is kept as NEW.BAK.
  EXPECT_EQ(Phones("NEW.BAK"), "a NEW.DIR of an earlier run");
  EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "HOME.BAK", "NEW.BAK", "TELOX.CFG"}));
}

// A host path is named as it is on the disk, whatever case it was typed in:
// relative where it was typed so.
TEST_F(Converter, AHostPathIsNamedAsOnTheDisk) {
  struct {
    std::string typed, shown;  // shown: the folder as the messages give it
  } cases[] = {
      {"PHONES/Home.txt", "phones/"},
      // From the root of drive C: (the test's folder), named by its host path.
      {"/Phones/home", dir.path() + "/phones/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    console.out.clear();
    std::filesystem::remove(dir.File("phones/HOME.BAK"));
    dir.Write("phones/home.dir", OldFile);
    EXPECT_EQ(Run({c.typed}, "yyy"), 0) << console.errors;
    const std::string& f = c.shown;
    EXPECT_EQ(console.out,
              "[clear]\nEnter file to convert: " + c.typed + "\n"
              "Do you want to create a config file from the config info in this file? (Y/N): \n"
              "A config file '" + f + "TELOX.CFG' has been written.\n\n"
              "A phone directory '" + f + "NEW.DIR' has been written containing 3 records.\n"
              "Entry 2 (Bob Jones): Phone cut to 32 characters\n"
              "Want to rename " + f + "NEW.DIR to " + f + "home.dir? (Y/N): \n"
              + f + "home.dir has been renamed " + f + "HOME.BAK\n"
              "The new file has been named " + f + "home.dir\n");
    EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "HOME.BAK", "TELOX.CFG"}));
  }
  // A file that is not there: its folder as on the disk, its name as the
  // converter spells it.
  console.out.clear();
  EXPECT_EQ(Run({"PHONES/away", ""}, ""), 0);
  EXPECT_EQ(console.out, "[clear]\nEnter file to convert: PHONES/away\n\nFile 'phones/AWAY.DIR' doesn't exist\n"
                         "\nEnter file to convert: \n");
}

TEST_F(Converter, BadAnswersAreReportedAndTheQuestionAskedAgain) {
  dir.Write("phones/NOTOLD.DIR", "\"TELOX6 DIRECTORY\"\r\n");
  // Its contents are a valid old directory, so the refusals below can come only from its being the
  // file the converter writes to.
  dir.Write("phones/NEW.DIR", OldFile);
  // The link has another name than NEW.DIR, so a comparison of names alone would let it through
  // and the source would be overwritten.
  std::filesystem::create_symlink("NEW.DIR", dir.File("phones/LINKED.DIR"));
  // One run takes all five answers, and the empty one ends it with status 0. No keys are needed,
  // because no answer gets as far as a Y/N question.
  EXPECT_EQ(Run({"c:\\phones\\away", "c:\\phones\\notold", "c:\\phones\\new.old", "c:\\phones\\linked", ""},
                ""),
            0);
  EXPECT_EQ(console.out,
            "[clear]\nEnter file to convert: c:\\phones\\away\n"
            "\nFile 'C:\\PHONES\\AWAY.DIR' doesn't exist\n"
            "\nEnter file to convert: c:\\phones\\notold\n"
            "NOTOLD is not a valid TELOX ver 3 to 5 directory\n"
            "\nEnter file to convert: c:\\phones\\new.old\n"
            "C:\\PHONES\\NEW.DIR cannot be converted: it is C:\\PHONES\\NEW.DIR, which the new directory is "
            "written to. Rename it first.\n"
            "\nEnter file to convert: c:\\phones\\linked\n"
            "C:\\PHONES\\LINKED.DIR cannot be converted: it is C:\\PHONES\\NEW.DIR, which the new directory "
            "is written to. Rename it first.\n"
            "\nEnter file to convert: \n");
  EXPECT_EQ(Phones("NEW.DIR"), OldFile);
  EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "NEW.DIR", "NOTOLD.DIR", "LINKED.DIR"}));
}

TEST_F(Converter, TheEndOfInputEndsTheRunAtEveryQuestion) {
  struct {
    std::deque<std::string> lines;
    std::string keys;
    std::set<std::string> left;
  } cases[] = {
      {{}, "", {"home.dir"}},
      {{Name}, "", {"home.dir"}},
      {{Name}, "n", {"home.dir", "NEW.DIR"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // A NEW.DIR in the folder would bring up the replacement question, which would take the key
    // meant for the config question. Removing a file that is not there is no error here.
    std::filesystem::remove(dir.File("phones/NEW.DIR"));
    console.out.clear();
    EXPECT_EQ(Run(c.lines, c.keys), 0);
    // The question is left without an answer, yet its line is ended, so whatever the terminal
    // shows next starts on a new line.
    EXPECT_EQ(console.out.back(), '\n');
    EXPECT_EQ(Listing(), c.left);
    EXPECT_EQ(Phones("home.dir"), OldFile);
  }
}

TEST_F(Converter, FatalErrorsNameTheErrorAndWriteNothing) {
  dir.Write("phones/EMPTY.DIR", "");
  dir.Write("phones/SHORT.DIR", "\"TELOX3 PHONE DIRECTORY\",3,1,0,\"ATZ\"\r\n\"9,\"\r\n");
  struct {
    std::string typed, error;
  } cases[] = {
      {"c:\\phones\\empty",
       "conv3to6: Input past end of file in C:\\PHONES\\EMPTY.DIR: it ends inside its header; nothing has been "
       "written\n"},
      {"c:\\phones\\short",
       "conv3to6: Input past end of file in C:\\PHONES\\SHORT.DIR: it ends inside its header; nothing has been "
       "written\n"},
      {"c:\\nowhere\\home", "conv3to6: Path not found reading C:\\NOWHERE\\HOME.DIR\n"},
      {"q:home", "conv3to6: Disk not ready reading Q:HOME.DIR\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    console.errors.clear();
    console.out.clear();
    EXPECT_EQ(Run({c.typed}, "yy"), 1);
    EXPECT_EQ(console.errors, c.error);
    // Asked nothing more: the file-name question is not asked again.
    EXPECT_EQ(console.out, "[clear]\nEnter file to convert: " + c.typed + "\n");
    EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "EMPTY.DIR", "SHORT.DIR"}));
  }
}

// A file that ends inside an entry: the whole entries before it are written to
// NEW.DIR (and the settings to TELOX.CFG when asked), and the run ends with
// the error, saying how many were converted; nothing is renamed.
TEST_F(Converter, AFileThatEndsInsideAnEntryKeepsTheWholeEntries) {
  dir.Write("phones/BROKEN.DIR", OldFile + "\"Dan\",\"555\"\r\n");
  EXPECT_EQ(Run({"c:\\phones\\broken"}, "yy"), 1);
  EXPECT_EQ(console.errors,
            "conv3to6: Input past end of file in C:\\PHONES\\BROKEN.DIR: it ends early, inside entry 4; entries "
            "converted into C:\\PHONES\\NEW.DIR: 3\n");
  EXPECT_EQ(console.out,
            "[clear]\nEnter file to convert: c:\\phones\\broken\n"
            "Do you want to create a config file from the config info in this file? (Y/N): \n"
            "A config file 'C:\\PHONES\\TELOX.CFG' has been written.\n"
            "Entry 2 (Bob Jones): Phone cut to 32 characters\n");
  const std::string written = Phones("NEW.DIR");
  ASSERT_EQ(written.size(), 4u * 194);
  EXPECT_EQ(written.substr(3 * 194, 5), "Carol");
  EXPECT_EQ(Phones("BROKEN.DIR"), OldFile + "\"Dan\",\"555\"\r\n");
  EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir", "BROKEN.DIR", "NEW.DIR", "TELOX.CFG"}));
}

TEST_F(Converter, AFailureAtAnyStepLeavesTheOldFileWhole) {
  using K = FailingCalls;
  const std::string was = "; C:\\PHONES\\HOME.DIR is as it was";
  // The keys choose which write comes first: with "yy" it is TELOX.CFG, with "ny" NEW.DIR. A
  // failing link leaves no HOME.BAK; a failing second rename comes after the backup was made, so
  // HOME.BAK stays. The third fsync is that of the folder, after the new file has taken its place.
  struct {
    K::Kind kind;
    int skip;
    int error;
    std::string keys, message;
    std::set<std::string> left;
    // True when the fault comes after the rename: the old contents are then to be found in
    // HOME.BAK and no longer in home.dir.
    bool replaced;
  } cases[] = {
      {K::Writes, 0, ENOSPC, "yy", "Disk full writing C:\\PHONES\\TELOX.CFG" + was, {"home.dir"}, false},
      {K::Writes, 0, ENOSPC, "ny", "Disk full writing C:\\PHONES\\NEW.DIR" + was, {"home.dir"}, false},
      {K::Fsyncs, 0, EIO, "ny", "Device I/O error writing C:\\PHONES\\NEW.DIR" + was, {"home.dir"}, false},
      {K::Links, 0, EIO, "ny", "Device I/O error putting C:\\PHONES\\NEW.DIR in the place of C:\\PHONES\\HOME.DIR" + was,
       {"home.dir", "NEW.DIR"}, false},
      {K::Renames, 1, EACCES, "ny",
       "Permission denied putting C:\\PHONES\\NEW.DIR in the place of C:\\PHONES\\HOME.DIR" + was +
           " (and C:\\PHONES\\HOME.BAK holds it too)",
       {"home.dir", "NEW.DIR", "HOME.BAK"}, false},
      {K::Fsyncs, 2, EIO, "ny",
       "Device I/O error syncing the folder of C:\\PHONES\\HOME.DIR; the new file is in place, the old one is "
       "C:\\PHONES\\HOME.BAK",
       {"home.dir", "HOME.BAK"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Listing returns a finished set, so removing files inside the loop does not disturb a walk
    // through the folder. What an earlier case left would change both the questions asked and the
    // listing.
    for (const std::string& name : Listing())
      if (name != "home.dir") std::filesystem::remove(dir.File("phones/" + name));
    dir.Write("phones/home.dir", OldFile);
    calls->kind = c.kind;
    calls->skip = c.skip;
    calls->error = c.error;
    console.errors.clear();
    // A folder not synced after the rename is a warning: the run ends normally.
    EXPECT_EQ(Run({Name}, c.keys), c.replaced ? 0 : 1);
    EXPECT_EQ(console.errors, std::string("conv3to6: ") + (c.replaced ? "warning: " : "") + c.message + "\n");
    EXPECT_EQ(Listing(), c.left);  // no temporary file is left either
    if (c.replaced) {
      EXPECT_EQ(Phones("HOME.BAK"), OldFile);
    } else {
      EXPECT_EQ(Phones("home.dir"), OldFile);
    }
  }
}

TEST(ShownTyped, ControlCharactersAndBrokenUtf8AreNotPrinted) {
  EXPECT_EQ(ShownTyped("C:\\PHONES\\HOME.DIR"), "C:\\PHONES\\HOME.DIR");
  EXPECT_EQ(ShownTyped("\x1b[2Jx\x7f\x07"), "?[2Jx??");
  EXPECT_EQ(ShownTyped("M\xc3\xbcller \xe2\x82\xac"), "M\xc3\xbcller \xe2\x82\xac");  // ü and €
  EXPECT_EQ(ShownTyped("\xc2\x9b" "1m"), "?1m");  // the 8-bit CSI
  EXPECT_EQ(ShownTyped("\xfc\xe0\x80\x80\xed\xa0\x80\xc3"), "????????");
  // Invisible format characters, which would reorder or hide what follows.
  EXPECT_EQ(ShownTyped("HOME\u202ERID.\u202C \u2066a\u2069 \u200Bx\u200D\u200F\uFEFF\u2028\U000E0041"),
            "HOME?RID.? ?a? ?x?????");
  EXPECT_EQ(ShownTyped("\u05D0\u05D1 \u00A0\u2010"), "\u05D0\u05D1 \u00A0\u2010");  // Hebrew letters, NBSP, hyphen stay
}

namespace {
// "dialogue_test (process 4711)": how a lock held by this test process is
// named, in the words of the messages.
std::string ThisProcess() {
  // The name is read from the system and not written out, so the test does not depend on what its
  // program is called.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name + " (process " + std::to_string(::getpid()) + ")";
}
}  // namespace

// An existing NEW.DIR is replaced only when the user says so, and neither it
// nor the old file while another program (a tx66) holds its lock.
TEST_F(Converter, TakesTurnsWithTheProgramsThatHoldItsFiles) {
  const std::string newDir = "a NEW.DIR of an earlier run";
  const std::string question =
      "C:\\PHONES\\NEW.DIR exists already. Replace it (the old one is kept as C:\\PHONES\\NEW.BAK)? (Y/N): \n";
  struct {
    const char* name;
    // Null when no lock is taken. A held NEW.DIR is noticed before the replacement question, so
    // its keys stay unread; a held old file is noticed only after the yes to the rename, when
    // NEW.DIR has already been written.
    const char* held;  // the file another program has locked
    std::string keys;
    int status;
    std::string out, errors;  // the end of the output, the errors
    std::set<std::string> left;
  } cases[] = {
      {"no to the replacement", nullptr, "n", 0, question + "Nothing has been written.\n", "", {"home.dir", "NEW.DIR"}},
      {"the end of input", nullptr, "", 0, question + "Nothing has been written.\n", "", {"home.dir", "NEW.DIR"}},
      {"NEW.DIR held", "phones/NEW.DIR", "yyy", 75, "home.txt\n",
       "conv3to6: C:\\PHONES\\NEW.DIR is in use by " + ThisProcess() + "; nothing has been written\n",
       {"home.dir", "NEW.DIR"}},
      {"the old file held", "phones/home.dir", "yny", 75, "HOME.DIR? (Y/N): \n",
       "conv3to6: C:\\PHONES\\HOME.DIR is in use by " + ThisProcess() +
           "; C:\\PHONES\\NEW.DIR holds the converted directory\n",
       {"home.dir", "NEW.DIR", "NEW.BAK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : Listing())
      if (name != "home.dir") std::filesystem::remove(dir.File("phones/" + name));
    dir.Write("phones/NEW.DIR", newDir);
    // A second object in this same process plays the other program, which is why the messages name
    // the test itself as the holder.
    DosFiles other;
    if (c.held) {
      ASSERT_EQ(other.LockFile(dir.File(c.held)), 0);
    }
    console.out.clear();
    console.errors.clear();
    EXPECT_EQ(Run({Name}, c.keys), c.status);
    EXPECT_TRUE(console.out.ends_with(c.out)) << console.out;
    EXPECT_EQ(console.errors, c.errors);
    EXPECT_EQ(Listing(), c.left);
    EXPECT_EQ(Phones("home.dir"), OldFile);
    // NEW.BAK among the expected files means the replacement went ahead: the earlier contents must
    // be in it and the converted directory in NEW.DIR.
    if (c.left.count("NEW.BAK")) {
      EXPECT_EQ(Phones("NEW.BAK"), newDir);
      EXPECT_EQ(Phones("NEW.DIR").substr(0, 16), "TELOX6 DIRECTORY");
    } else {
      EXPECT_EQ(Phones("NEW.DIR"), newDir);
    }
  }
}

// An old file that is a symbolic link stays one: the file it names gets the
// new directory, and its backup is beside that file, a copy and not a link.
TEST_F(Converter, TheRenameFollowsALinkedOldFile) {
  std::filesystem::create_directory(dir.File("real"));
  std::filesystem::rename(dir.File("phones/home.dir"), dir.File("real/old.dir"));
  // The target is relative to the phones folder, where the link lies, and not to the current
  // directory.
  std::filesystem::create_symlink("../real/old.dir", dir.File("phones/home.dir"));
  EXPECT_EQ(Run({Name}, "ny"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("phones/home.dir")));
  EXPECT_EQ(dir.Read("real/old.dir").substr(0, 16), "TELOX6 DIRECTORY");
  // This would also hold if there were no such file; the contents compared next show that the
  // backup exists.
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File("real/old.BAK")));
  EXPECT_EQ(dir.Read("real/old.BAK"), OldFile);
  // The link is all that is left here: NEW.DIR has moved to the linked file's place, and no
  // HOME.BAK was made beside the link.
  EXPECT_EQ(Listing(), (std::set<std::string>{"home.dir"}));
}
