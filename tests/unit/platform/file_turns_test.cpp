// Programs taking turns on one file, and the replacement that refuses what it
// must not write: the lock and who holds it, two processes changing one file
// at once, temporary files of writers that died, links, FIFOs and read-only
// files, and the append that leaves no empty log behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/file_lock.h"
#include "support/failing_calls.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

// Runs `body` in a child process and answers its exit status (-1 when it did
// not end normally). The child ends without running the parent's exit code.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The name the host gives this test program (its comm).
std::string ThisProgram() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

class FileTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    files.MapDrive('T', dir.path());
  }
  TempDir dir;
  DosFiles files;
};

TEST_F(FileTurns, AnotherProgramsLockNamesItsHolder) {
  dir.Write("HOME.DIR", "directory");
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(down[1]);
    DosFiles mine;
    const char ready = mine.LockFile(dir.File("HOME.DIR")) == 0 ? 'y' : 'n';
    (void)!::write(up[1], &ready, 1);
    char done;
    (void)!::read(down[0], &done, 1);  // until the parent has looked
    ::_exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(up[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');

  LockHolder who;
  EXPECT_EQ(files.LockFile("T:\\HOME.DIR", &who), err::PermissionDenied);
  EXPECT_EQ(who.pid, holder);
  EXPECT_EQ(who.program, ThisProgram());
  std::string message;
  EXPECT_EQ(LockForChange(files, "T:\\HOME.DIR", "HOME.DIR", message), err::PermissionDenied);
  EXPECT_EQ(message, "HOME.DIR is in use by " + ThisProgram() + " (process " + std::to_string(holder) + ")");
  EXPECT_EQ(LockForChange(files, "T:\\NEW.DIR", "NEW.DIR", message), 0);  // nothing there to lock yet

  ::close(down[1]);  // the holder ends, and its lock with it
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(LockForChange(files, "T:\\HOME.DIR", "HOME.DIR", message), 0);
  EXPECT_TRUE(files.HoldsLock("T:\\HOME.DIR"));
  for (int fd : {up[0], up[1], down[0]}) ::close(fd);
}

TEST(HolderText, NamesWhatIsKnown) {
  EXPECT_EQ(HolderText({4711, "tx66"}), "tx66 (process 4711)");
  EXPECT_EQ(HolderText({4711, ""}), "process 4711");
  EXPECT_EQ(HolderText({}), "another program");
}

// Two programs changing one file at once, each adding a line to what it
// reads: with the turns taken, no change is lost.
TEST_F(FileTurns, TwoProcessesUpdatingOneFileLoseNothing) {
  constexpr int Each = 150;
  auto addLines = [this](char who) {
    DosFiles own;
    own.MapDrive('T', dir.path());
    for (int i = 0; i < Each; ++i) {
      bool replaced = false;
      const int e = own.UpdateFile("T:\\TELOX.CFG", 1 << 20, [who](const std::string* existing) {
        return (existing ? *existing : std::string()) + who + "\n";
      }, replaced);
      if (e != 0) return 1;
    }
    return 0;
  };
  const pid_t other = ::fork();
  if (other == 0) ::_exit(addLines('b'));
  EXPECT_EQ(addLines('a'), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string all = dir.Read("TELOX.CFG");
  EXPECT_EQ(std::count(all.begin(), all.end(), 'a'), Each);
  EXPECT_EQ(std::count(all.begin(), all.end(), 'b'), Each);
}

// What a replacement must not write is refused before anything is written,
// and what it may write through a link is the file the link names.
TEST_F(FileTurns, ReplacementRefusesWhatItMustNotWrite) {
  fs::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("PIPE.CFG").c_str(), 0644), 0);
  fs::create_symlink("nowhere/x.cfg", dir.File("DANGLING.CFG"));
  struct {
    const char* name;
    int expected;
  } cases[] = {
      {"FOLDER", err::PathFileAccessError},
      {"PIPE.CFG", err::PathFileAccessError},  // and no wait for a reader
      {"DANGLING.CFG", err::FileNotFound},     // the link is not turned into a file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool replaced = true;
    EXPECT_EQ(files.ReplaceFile(std::string("T:\\") + c.name, "new", "BAK", replaced), c.expected);
    EXPECT_FALSE(replaced);
  }
  EXPECT_TRUE(fs::is_fifo(dir.File("PIPE.CFG")));
  EXPECT_TRUE(fs::is_symlink(dir.File("DANGLING.CFG")));
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3);  // no temporary file, no backup
}

TEST_F(FileTurns, ALinkedFileIsReplacedWithItsBackupBesideIt) {
  fs::create_directory(dir.File("real"));
  dir.Write("real/home.dir", "old");
  fs::create_symlink("real/home.dir", dir.File("HOME.DIR"));
  bool replaced = false;
  EXPECT_EQ(files.ReplaceFile("T:\\HOME.DIR", "new", "BAK", replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(fs::is_symlink(dir.File("HOME.DIR")));
  EXPECT_EQ(dir.Read("real/home.dir"), "new");
  EXPECT_FALSE(fs::is_symlink(dir.File("real/home.BAK")));
  EXPECT_EQ(dir.Read("real/home.BAK"), "old");
  EXPECT_FALSE(dir.Exists("HOME.BAK"));
}

// A file the user may not write is refused, as tx66 refuses to change it,
// even where the folder would let a new file take its place. Run as an
// ordinary user: the super-user may write any file.
TEST_F(FileTurns, AReadOnlyFileIsNotReplaced) {
  fs::create_directory(dir.File("mine"));
  dir.Write("mine/TELOX.CFG", "old");
  ::chmod(dir.File("mine/TELOX.CFG").c_str(), 0444);
  const bool root = ::geteuid() == 0;
  if (root) {
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_EQ(::chown(dir.File("mine").c_str(), Nobody, Nobody), 0);
    ASSERT_EQ(::chown(dir.File("mine/TELOX.CFG").c_str(), Nobody, Nobody), 0);
  }
  const int status = InChild([&] {
    if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                 ::setresuid(Nobody, Nobody, Nobody) != 0))
      return 99;
    DosFiles own;
    own.MapDrive('T', dir.path());
    bool replaced = false;
    const int e = own.ReplaceFile("T:\\MINE\\TELOX.CFG", "new", "", replaced);
    // The settings' save through the folder's lock refuses it the same way.
    const int updated = own.UpdateFile("T:\\MINE\\TELOX.CFG", 1024, [](const std::string*) { return "new"; }, replaced);
    return e == updated ? e : 98;
  });
  EXPECT_EQ(status, err::PermissionDenied);
  EXPECT_EQ(dir.Read("mine/TELOX.CFG"), "old");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.File("mine"))) ++entries;
  EXPECT_EQ(entries, 1);
}

// The temporary file of a writer that died goes with the next replacement;
// those of living writers and files of other names stay.
TEST_F(FileTurns, TemporaryFilesOfDeadWritersAreRemoved) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  const std::string deadOne = ".TELOX.CFG.tmp" + std::to_string(dead) + "-0";
  const std::string living = ".TELOX.CFG.tmp" + std::to_string(::getppid()) + "-3";
  for (const std::string& name : {deadOne, living, std::string(".TELOX.CFG.tmpabc"), std::string(".OTHER.tmp1-0")})
    dir.Write(name, "left");
  EXPECT_EQ(files.ReplaceFile("T:\\TELOX.CFG", "new"), 0);
  EXPECT_FALSE(dir.Exists(deadOne));
  EXPECT_TRUE(dir.Exists(living));
  EXPECT_TRUE(dir.Exists(".TELOX.CFG.tmpabc"));
  EXPECT_TRUE(dir.Exists(".OTHER.tmp1-0"));
  EXPECT_EQ(dir.Read("TELOX.CFG"), "new");
}

// A first append that fails leaves no empty file; a later one leaves the file
// as it was.
TEST_F(FileTurns, AFailedAppendLeavesTheFileAsItWas) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first append" : "a later append");
    if (!first) dir.Write("TELOX.LOG", "HEADER\r\nentry\r\n");
    files.SetHostCalls(std::make_shared<FailingCalls>(FailingCalls::Kind::Write, 1, ENOSPC));
    ASSERT_EQ(files.Open(3, "T:\\TELOX.LOG", FileMode::Append), 0);
    EXPECT_EQ(files.AppendWhole(3, "new entry\r\n", "HEADER\r\n"), err::DiskFull);
    files.Close(3);
    files.SetHostCalls(nullptr);
    EXPECT_EQ(dir.Exists("TELOX.LOG"), !first);
    if (!first) {
      EXPECT_EQ(dir.Read("TELOX.LOG"), "HEADER\r\nentry\r\n");
    }
  }
}

}  // namespace
