// DOS names and channels over real files: each test maps a fresh temporary
// directory as drive T: (also the current directory) and checks the bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dos_files.h"
#include "platform/errors.h"

namespace fs = std::filesystem;

namespace {

// Host calls that fail one kind of call with a chosen errno, or that take at
// most a few bytes per write and are interrupted once before each call.
class FaultyCalls : public HostFileCalls {
 public:
  // Names the one kind of call that fails; kNone passes each call to the real one. A single value
  // is held, so a test can fail only one kind at a time.
  enum Call { kNone, kWrite, kFsync, kFdatasync, kClose, kRename, kLink };
  Call failing = kNone;
  // The errno a failing call leaves behind. It has no effect while failing is kNone, and it keeps
  // its last value when a test switches to another kind of call.
  int error = EIO;
  bool shortAndInterrupted = false;

  ssize_t Write(int fd, const void* data, size_t size) override {
    // Tested before the short writes, so a failing write takes no bytes at all, even with
    // shortAndInterrupted set.
    if (failing == kWrite) return Fail();
    if (shortAndInterrupted) {
      // The flag flips on each call, so the first write is interrupted and the second goes
      // through, then again in turn. A 20-byte line offered until it is written needs seven writes
      // of at most 3 bytes, which makes 14 calls with the interruptions.
      if ((interrupt_ = !interrupt_)) return errno = EINTR, -1;
      size = std::min<size_t>(size, 3);
    }
    return HostFileCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override { return failing == kFsync ? Fail() : HostFileCalls::Fsync(fd); }
  int Fdatasync(int fd) override {
    return failing == kFdatasync ? Fail() : HostFileCalls::Fdatasync(fd);
  }
  int Close(int fd) override {
    if (failing == kClose) {
      HostFileCalls::Close(fd);  // the descriptor is gone even when close fails
      return Fail();
    }
    return HostFileCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    // A failing rename never reaches the host, so both names stay as they were, as they do when
    // the real call is refused.
    return failing == kRename ? Fail() : HostFileCalls::Rename(from, to);
  }
  int Link(const char* from, const char* to) override {
    return failing == kLink ? Fail() : HostFileCalls::Link(from, to);
  }

 private:
  // Sets errno first and then yields -1, the way the host's own calls report failure.
  int Fail() { return errno = error, -1; }
  bool interrupt_ = false;
};

// Each test gets its own directory, its own DosFiles and its own fault switches. The test sets a
// fault through calls, and because files holds the same object the change counts from the next
// host call on.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/telox-files-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    files.MapDrive('T', root);
    files.SetCurrentDirectory(root);
    calls = std::make_shared<FaultyCalls>();
    files.SetHostCalls(calls);
  }
  void TearDown() override {
    // The channels are closed before their files are removed. A test may therefore end with
    // channels open, as several here do.
    files.CloseAll();
    fs::remove_all(root);
  }

  // Writes through the standard library and not through files, so a fault that is still switched
  // on cannot spoil the setup. The stream is a temporary and is closed at the end of its
  // statement, so the bytes are there when the next call looks.
  void Put(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(root + "/" + rel).parent_path());
    std::ofstream(root + "/" + rel, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, just like an empty one. Where the difference matters
  // the tests also check Names or the file system.
  std::string Get(const std::string& rel) {
    std::ifstream in(root + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Lists one level, folders included, in the host's own spelling. Comparing the whole set shows
  // both a file that is missing and one that should not be there, and a set makes the directory's
  // order irrelevant.
  std::set<std::string> Names(const std::string& rel = "") {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root + "/" + rel)) names.insert(e.path().filename());
    return names;
  }

  std::string root;
  DosFiles files;
  std::shared_ptr<FaultyCalls> calls;
};

TEST_F(Files, ResolverFindsComponentsCaseInsensitively) {
  Put("Phones/Home.dir", "x");
  // This name begins with the wanted one, so a resolver that compared only the start of a name
  // could pick it by mistake.
  Put("Phones/home.DIR.bak", "x");
  fs::create_directories(root + "/Phones/Sub");
  // The drive is mapped but its folder does not exist. The M: case below expects the same error as
  // Q:, which has no mapping.
  files.MapDrive('M', root + "/not-mounted");

  struct {
    const char* name;
    int error;
    const char* path;  // below the temporary directory
  } const kCases[] = {
      {"T:\\PHONES\\HOME.DIR", 0, "/Phones/Home.dir"},
      {"t:/phones/home.dir", 0, "/Phones/Home.dir"},
      {"T:\\Phones\\Home.dir", 0, "/Phones/Home.dir"},
      {"PHONES\\HOME.DIR", 0, "/Phones/Home.dir"},          // relative to the current directory
      {"\\PHONES\\HOME.DIR", 0, "/Phones/Home.dir"},        // the root of the current drive
      {"T:PHONES\\HOME.DIR", 0, "/Phones/Home.dir"},        // the drive's current directory
      {"T:\\PHONES\\NEW.DIR", 0, "/Phones/NEW.DIR"},        // to be created: kept as spelled
      {"T:\\PHONES\\SUB\\..\\.\\HOME.DIR", 0, "/Phones/Home.dir"},
      {"T:\\..\\..\\PHONES\\HOME.DIR", 0, "/Phones/Home.dir"},  // ".." stops at the drive's root
      {"T:\\\\PHONES\\\\HOME.DIR", 0, "/Phones/Home.dir"},
      {"Q:\\HOME.DIR", err::DiskNotReady, nullptr},
      {"M:\\HOME.DIR", err::DiskNotReady, nullptr},
      {"T:\\MISSING\\HOME.DIR", err::PathNotFound, nullptr},
      {"T:\\PHONES\\HOME.DIR\\X", err::PathNotFound, nullptr},  // a file is no directory
      {"T:\\PHONES\\*.DIR", err::BadFileName, nullptr},
      {"", err::BadFileName, nullptr},
      {"T:\\", err::BadFileName, nullptr},
  };
  for (const auto& c : kCases) {
    std::string path;
    EXPECT_EQ(files.Resolve(c.name, path), c.error) << c.name;
    // Error cases carry no path, and what Resolve leaves in its output after an error is not
    // checked.
    if (c.path) {
      EXPECT_EQ(path, root + c.path) << c.name;
    }
  }
}

TEST_F(Files, DriveMapText) {
  Put("usb/List.dir", "x");
  // The list may have a space after a comma, and an entry with nothing after the equals sign takes
  // the drive away: T:, mapped in SetUp, is not ready afterwards.
  files.SetDriveMap("C=/, D=" + root + "/usb,T=");
  std::string path;
  EXPECT_EQ(files.Resolve("D:\\LIST.DIR", path), 0);
  EXPECT_EQ(path, root + "/usb/List.dir");
  EXPECT_EQ(files.Resolve("C:\\TMP", path), 0);
  EXPECT_EQ(path, "/tmp");
  EXPECT_EQ(files.Resolve("T:\\LIST.DIR", path), err::DiskNotReady);

  DosFiles fresh;  // by default C: is the host root
  EXPECT_EQ(fresh.Resolve("C:\\TMP\\X", path), 0);
  // TMP is found as the host's tmp, while X, which is not expected to exist there, keeps its
  // capital.
  EXPECT_EQ(path, "/tmp/X");
}

TEST_F(Files, OpenErrors) {
  fs::create_directories(root + "/Dir");
  struct {
    int channel;
    const char* name;
    FileMode mode;
    int recordLength;
    int error;
  } const kCases[] = {
      {1, "T:\\NONE.DIR", FileMode::Input, 128, err::FileNotFound},
      {1, "T:\\NOPATH\\NONE.DIR", FileMode::Input, 128, err::PathNotFound},
      {1, "T:\\NOPATH\\NONE.DIR", FileMode::Output, 128, err::PathNotFound},
      {1, "Q:\\NONE.DIR", FileMode::Random, 194, err::DiskNotReady},
      {1, "T:\\DIR", FileMode::Input, 128, err::PathFileAccessError},
      {1, "T:\\DIR", FileMode::Random, 194, err::PathFileAccessError},
      {0, "T:\\A.DIR", FileMode::Output, 128, err::BadFileNumber},
      {6, "T:\\A.DIR", FileMode::Output, 128, err::BadFileNumber},
      {2, "T:\\A.DIR", FileMode::Random, 0, err::IllegalFunctionCall},
  };
  // Channels run from 1 to 5, so 0 and 6 are the nearest numbers outside. Record length 0 is
  // refused for Random, where it would leave no way to place a record.
  for (const auto& c : kCases) {
    EXPECT_EQ(files.Open(c.channel, c.name, c.mode, c.recordLength), c.error) << c.name;
    EXPECT_FALSE(files.IsOpen(c.channel));
  }
  // The three A.DIR cases use modes that create a missing file. A bad channel or record length
  // must therefore be noticed before the file is created, or the file would show up here.
  EXPECT_EQ(Names(), std::set<std::string>{"Dir"});  // no failed open left a file
}

TEST_F(Files, EachModeAllowsItsOwnOperations) {
  // The expected result of each operation by mode, where 0 means allowed. Input can only be read
  // whole, Output and Append only written, and Random works only by record.
  struct {
    FileMode mode;
    int get, put, readAll, write;
  } const kCases[] = {
      {FileMode::Input, err::BadFileMode, err::BadFileMode, 0, err::BadFileMode},
      {FileMode::Output, err::BadFileMode, err::BadFileMode, err::BadFileMode, 0},
      {FileMode::Append, err::BadFileMode, err::BadFileMode, err::BadFileMode, 0},
      {FileMode::Random, 0, 0, err::BadFileMode, err::BadFileMode},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Written anew for each mode, because the mode before may have emptied, lengthened or
    // overwritten the file.
    Put("DATA", "abcd");
    ASSERT_EQ(files.Open(3, "T:\\DATA", c.mode, 4), 0);
    std::string bytes;
    EXPECT_EQ(files.GetRecord(3, 1, bytes), c.get);
    EXPECT_EQ(files.PutRecord(3, 1, "wxyz"), c.put);
    EXPECT_EQ(files.ReadAll(3, bytes), c.readAll);
    EXPECT_EQ(files.Write(3, "abcd"), c.write);
    int64_t length = -1;
    EXPECT_EQ(files.Length(3, length), 0);
    // Append adds four bytes to the four already there. Output empties the file and writes four,
    // Random overwrites its only record in place, and Input changes nothing, so these three end at
    // 4.
    EXPECT_EQ(length, c.mode == FileMode::Append ? 8 : 4);
    EXPECT_EQ(files.Sync(3), 0);
    EXPECT_EQ(files.Close(3), 0);
  }

  // A channel that is not open, or not a channel at all.
  for (int ch : {4, 0, 6, -1}) {
    std::string bytes;
    int64_t length = 0;
    EXPECT_EQ(files.GetRecord(ch, 1, bytes), err::BadFileNumber) << ch;
    EXPECT_EQ(files.PutRecord(ch, 1, "x"), err::BadFileNumber) << ch;
    EXPECT_EQ(files.ReadAll(ch, bytes), err::BadFileNumber) << ch;
    EXPECT_EQ(files.Write(ch, "x"), err::BadFileNumber) << ch;
    EXPECT_EQ(files.Length(ch, length), err::BadFileNumber) << ch;
    EXPECT_EQ(files.Sync(ch), err::BadFileNumber) << ch;
  }
  EXPECT_EQ(files.Close(4), 0);  // closing a closed channel is no error
  // Closing forgives a channel that is closed, but not a number that is no channel.
  EXPECT_EQ(files.Close(6), err::BadFileNumber);
}

TEST_F(Files, TextChannels) {
  Put("telox.log", "one\r\n");
  // Append finds the existing file whatever its case, and adds to it.
  ASSERT_EQ(files.Open(4, "T:\\TELOX.LOG", FileMode::Append), 0);
  EXPECT_EQ(files.Write(4, "two\r\n"), 0);
  EXPECT_EQ(files.Close(4), 0);
  EXPECT_EQ(Get("telox.log"), "one\r\ntwo\r\n");

  ASSERT_EQ(files.Open(4, "T:\\TELOX.LOG", FileMode::Input), 0);
  std::string text;
  // Reading starts where the last read ended, so this call uses up the file and the next one
  // replaces text with an empty string.
  EXPECT_EQ(files.ReadAll(4, text), 0);
  EXPECT_EQ(text, "one\r\ntwo\r\n");
  EXPECT_EQ(files.ReadAll(4, text), 0);  // nothing more: empty, no error
  EXPECT_EQ(text, "");

  // Output truncates; Append and Output create with the name as spelled.
  ASSERT_EQ(files.Open(4, "T:\\TELOX.LOG", FileMode::Output), 0);
  // Channel 4 was still open for Input when it was opened for Output. Open takes a channel that is
  // in use and gives it the new file and mode.
  EXPECT_EQ(files.Write(4, "new\r\n"), 0);
  ASSERT_EQ(files.Open(5, "T:\\NEW.CFG", FileMode::Append), 0);  // opening 5 keeps 4 open
  files.CloseAll();
  EXPECT_EQ(Get("telox.log"), "new\r\n");
  // NEW.CFG exists although nothing was written to it: opening for Append is enough to create it.
  // The log keeps its lower-case name.
  EXPECT_EQ(Names(), (std::set<std::string>{"telox.log", "NEW.CFG"}));
}

TEST_F(Files, RandomRecords) {
  // Random creates a missing file; a record far beyond the end extends the
  // file and the gap reads as zeros.
  ASSERT_EQ(files.Open(2, "T:\\HOME.DIR", FileMode::Random, 4), 0);
  EXPECT_EQ(Names(), std::set<std::string>{"HOME.DIR"});
  EXPECT_EQ(files.PutRecord(2, 3, "CCCC"), 0);
  EXPECT_EQ(Get("HOME.DIR"), std::string("\0\0\0\0\0\0\0\0CCCC", 12));
  EXPECT_EQ(files.PutRecord(2, 1, "AB"), 0);  // a short record is filled with zeros
  EXPECT_EQ(files.PutRecord(2, 1, "ABCDE"), err::FieldOverflow);
  EXPECT_EQ(files.PutRecord(2, 0, "AAAA"), err::BadRecordNumber);

  struct {
    int64_t record;
    std::string bytes;
  } const kReads[] = {
      {1, std::string("AB\0\0", 4)},
      {2, std::string(4, '\0')},
      {3, "CCCC"},
      {9, std::string(4, '\0')},  // beyond the end
  };
  for (const auto& r : kReads) {
    std::string bytes = "junk";
    EXPECT_EQ(files.GetRecord(2, r.record, bytes), 0) << r.record;
    EXPECT_EQ(bytes, r.bytes) << r.record;
  }
  std::string bytes;
  EXPECT_EQ(files.GetRecord(2, 0, bytes), err::BadRecordNumber);
  int64_t length = 0;
  EXPECT_EQ(files.Length(2, length), 0);
  EXPECT_EQ(length, 12);

  // A partial last record reads as its bytes and then zeros.
  Put("PART.DIR", "1234567890");
  ASSERT_EQ(files.Open(2, "T:\\PART.DIR", FileMode::Random, 4), 0);
  EXPECT_EQ(files.GetRecord(2, 3, bytes), 0);
  EXPECT_EQ(bytes, std::string("90\0\0", 4));
  // Several records in one read give what one read each gives, in order.
  EXPECT_EQ(files.GetRecords(2, 2, 3, bytes), 0);
  EXPECT_EQ(bytes, std::string("567890\0\0\0\0\0\0", 12));
  // A buffer of the same length read again past the end holds zeros there,
  // not what the read before left in it.
  EXPECT_EQ(files.GetRecords(2, 1, 2, bytes), 0);
  EXPECT_EQ(bytes, "12345678");
  EXPECT_EQ(files.GetRecords(2, 2, 2, bytes), 0);
  EXPECT_EQ(bytes, std::string("567890\0\0", 8));
  EXPECT_EQ(files.GetRecords(2, 1, 0, bytes), err::BadRecordNumber);
  EXPECT_EQ(files.GetRecords(2, 0, 2, bytes), err::BadRecordNumber);
}

TEST_F(Files, FailedWritesAndSyncsAreReportedAndStay) {
  ASSERT_EQ(files.Open(2, "T:\\HOME.DIR", FileMode::Random, 4), 0);
  // PutRecord syncs the record itself before it returns, which is why a failing fdatasync appears
  // as the result of the put.
  calls->failing = FaultyCalls::kFdatasync;
  EXPECT_EQ(files.PutRecord(2, 1, "AAAA"), err::DeviceIOError);
  calls->failing = FaultyCalls::kNone;
  // The sync that failed is not taken back by a later one that passes.
  EXPECT_EQ(files.Sync(2), err::DeviceIOError);
  // The remembered failure belongs to Sync alone. A later put reports only how its own write and
  // sync went.
  EXPECT_EQ(files.PutRecord(2, 2, "BBBB"), 0);

  ASSERT_EQ(files.Open(4, "T:\\TELOX.LOG", FileMode::Append), 0);
  calls->failing = FaultyCalls::kWrite;
  calls->error = ENOSPC;
  EXPECT_EQ(files.Write(4, "line\r\n"), err::DiskFull);
  calls->failing = FaultyCalls::kFsync;
  calls->error = EDQUOT;
  // An unopened channel is noticed before any host call, so the fault that is switched on does not
  // show in the result.
  EXPECT_EQ(files.Sync(3), err::BadFileNumber);
  ASSERT_EQ(files.Open(3, "T:\\OTHER.LOG", FileMode::Output), 0);
  // Nothing was written to this channel, yet Sync still calls fsync and passes on its failure.
  // Going over a quota counts as a full disk, as ENOSPC does.
  EXPECT_EQ(files.Sync(3), err::DiskFull);
}

TEST_F(Files, ShortAndInterruptedWritesAreContinued) {
  calls->shortAndInterrupted = true;
  ASSERT_EQ(files.Open(4, "T:\\TELOX.LOG", FileMode::Output), 0);
  EXPECT_EQ(files.Write(4, "a rather long line\r\n"), 0);
  ASSERT_EQ(files.Open(2, "T:\\HOME.DIR", FileMode::Random, 8), 0);
  // The eight bytes go out as 3, 3 and 2. Each part has to land behind the one before, at bytes 8,
  // 11 and 14, or the record would overwrite itself.
  EXPECT_EQ(files.PutRecord(2, 2, "12345678"), 0);
  EXPECT_EQ(files.ReplaceFile("T:\\TELOX.CFG", "settings\r\n"), 0);
  files.CloseAll();
  EXPECT_EQ(Get("TELOX.LOG"), "a rather long line\r\n");
  EXPECT_EQ(Get("HOME.DIR"), std::string(8, '\0') + "12345678");
  EXPECT_EQ(Get("TELOX.CFG"), "settings\r\n");
}

// The old bytes must survive a failed write, fsync or close, so the new file may take over the
// name only after all three have passed. The result of close counts too, since a host can report a
// lost write as late as that.
TEST_F(Files, ReplaceFileKeepsTheOldFileOnAnyFailure) {
  struct {
    FaultyCalls::Call call;
    int error;
    int expected;
  } const kCases[] = {
      {FaultyCalls::kWrite, ENOSPC, err::DiskFull},
      {FaultyCalls::kWrite, EIO, err::DeviceIOError},
      {FaultyCalls::kFsync, EIO, err::DeviceIOError},
      {FaultyCalls::kClose, EIO, err::DeviceIOError},
      {FaultyCalls::kClose, EDQUOT, err::DiskFull},
      {FaultyCalls::kRename, EACCES, err::PermissionDenied},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.call);
    // Runs while the fault of the previous case is still on, which works because Put does not use
    // the faulty calls.
    Put("telox.cfg", "old settings\r\n");
    calls->failing = c.call;
    calls->error = c.error;
    EXPECT_EQ(files.ReplaceFile("T:\\TELOX.CFG", "new settings\r\n"), c.expected);
    EXPECT_EQ(Get("telox.cfg"), "old settings\r\n");
    EXPECT_EQ(Names(), std::set<std::string>{"telox.cfg"});  // no temporary file left
  }

  // Without faults the existing file (in its own case) is replaced.
  calls->failing = FaultyCalls::kNone;
  EXPECT_EQ(files.ReplaceFile("T:\\TELOX.CFG", "new settings\r\n"), 0);
  EXPECT_EQ(Get("telox.cfg"), "new settings\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"telox.cfg"});
  EXPECT_EQ(files.ReplaceFile("T:\\NOPATH\\TELOX.CFG", "x"), err::PathNotFound);
}

TEST_F(Files, WholeFileOperations) {
  Put("home.dir", "entries");
  Put("HOME.$$$", "rewrite");
  fs::create_directories(root + "/Sub");

  EXPECT_TRUE(files.Exists("T:\\HOME.DIR"));
  EXPECT_FALSE(files.Exists("T:\\HOME.BAK"));
  EXPECT_FALSE(files.Exists("T:\\SUB"));  // a directory is no file
  EXPECT_FALSE(files.Exists("Q:\\HOME.DIR"));

  // Without the third argument an existing target is refused and both files stay as they are.
  EXPECT_EQ(files.Rename("T:\\HOME.$$$", "T:\\HOME.DIR"), err::FileAlreadyExists);
  EXPECT_EQ(files.Rename("T:\\NONE.$$$", "T:\\NONE.DIR"), err::FileNotFound);
  // Both spellings lead to home.dir. The target exists, but it is the source itself, so the rule
  // tested above does not apply and the host name keeps its lower case.
  EXPECT_EQ(files.Rename("T:\\HOME.DIR", "T:\\home.dir"), 0);  // the same file
  EXPECT_EQ(files.LinkOrCopy("T:\\HOME.DIR", "T:\\HOME.BAK"), 0);
  EXPECT_EQ(files.LinkOrCopy("T:\\HOME.DIR", "T:\\HOME.BAK"), err::FileAlreadyExists);
  // With true the target is replaced. The rename puts another file under the name instead of
  // writing into the old one, so HOME.BAK keeps "entries" even if it is a hard link to it.
  EXPECT_EQ(files.Rename("T:\\HOME.$$$", "T:\\HOME.DIR", true), 0);
  EXPECT_EQ(files.SyncDirectoryOf("T:\\HOME.DIR"), 0);
  EXPECT_EQ(Get("home.dir"), "rewrite");
  EXPECT_EQ(Get("HOME.BAK"), "entries");

  EXPECT_EQ(files.Remove("T:\\HOME.BAK"), 0);
  EXPECT_EQ(files.Remove("T:\\HOME.BAK"), err::FileNotFound);
  EXPECT_EQ(files.Remove("T:\\SUB"), err::PathFileAccessError);
  EXPECT_EQ(Names(), (std::set<std::string>{"home.dir", "Sub"}));

  // Where the file system has no hard links, the second name is a copy.
  calls->failing = FaultyCalls::kLink;
  calls->error = EPERM;
  EXPECT_EQ(files.LinkOrCopy("T:\\HOME.DIR", "T:\\HOME.BAK"), 0);
  EXPECT_EQ(Get("HOME.BAK"), "rewrite");
  // A hard link would give a count of 2, so 1 proves that the bytes were copied.
  EXPECT_EQ(fs::hard_link_count(root + "/HOME.BAK"), 1u);
}

// Found names come back in capitals and sorted. The extension starts at the last period, so
// phone.book.dir matches *.DIR. A "?" inside a name needs a character: A?C.* finds AXC.DIR but not
// AC.DIR.
TEST_F(Files, FindFilesPatterns) {
  for (const char* name : {"home.dir", "Work.DIR", "AXC.DIR", "AC.DIR", "abc.txt", "README",
                           "phone.book.dir", "long-name-for-friends.dir", ".hidden.dir"})
    Put(name, "1234");
  fs::create_directories(root + "/Archive");
  fs::create_directories(root + "/Sub.dir");
  fs::create_directories(root + "/Phones");

  using Names = std::vector<std::string>;
  // Attributes widen the search beyond plain files: 0x10 adds folders and does not leave the files
  // out, and the case with 0x02 finds the name that begins with a period, which *.* with 0 does
  // not list.
  struct {
    const char* pattern;
    int attributes;
    Names names;
  } const kCases[] = {
      {"T:\\*.DIR", 0,
       {"AC.DIR", "AXC.DIR", "HOME.DIR", "LONG-NAME-FOR-FRIENDS.DIR", "PHONE.BOOK.DIR", "WORK.DIR"}},
      {"t:/*.dir", 0,
       {"AC.DIR", "AXC.DIR", "HOME.DIR", "LONG-NAME-FOR-FRIENDS.DIR", "PHONE.BOOK.DIR", "WORK.DIR"}},
      {"T:\\A?C.*", 0, {"ABC.TXT", "AXC.DIR"}},
      {"T:\\A??.DIR", 0, {"AC.DIR", "AXC.DIR"}},  // "?" may stand for nothing at the end
      {"T:\\*.*", 0,
       {"ABC.TXT", "AC.DIR", "AXC.DIR", "HOME.DIR", "LONG-NAME-FOR-FRIENDS.DIR", "PHONE.BOOK.DIR",
        "README", "WORK.DIR"}},
      {"T:\\*", 0, {"README"}},  // no extension
      {"T:\\*.", 0, {"README"}},
      {"T:\\*", 0x10, {"ARCHIVE", "PHONES", "README"}},
      {"T:\\*.DIR", 0x10,
       {"AC.DIR", "AXC.DIR", "HOME.DIR", "LONG-NAME-FOR-FRIENDS.DIR", "PHONE.BOOK.DIR", "SUB.DIR",
        "WORK.DIR"}},
      {"T:\\.*.DIR", 0x02, {".HIDDEN.DIR"}},
      {"*.TXT", 0, {"ABC.TXT"}},
      {"T:\\PHONES\\*.DIR", 0, {}},
      {"T:\\NOTHING.*", 0, {}},
  };
  for (const auto& c : kCases) {
    // Starts with one stale entry. The patterns that match nothing pass only if FindFiles empties
    // the list itself.
    std::vector<FoundFile> found(1);
    EXPECT_EQ(files.FindFiles(c.pattern, c.attributes, found), 0) << c.pattern;
    Names names;
    for (const FoundFile& f : found) names.push_back(f.name);
    EXPECT_EQ(names, c.names) << c.pattern;
  }

  std::vector<FoundFile> found;
  ASSERT_EQ(files.FindFiles("T:\\*.DIR", 0x10, found), 0);
  for (const FoundFile& f : found) {
    // Files and folders come in one list, so this bit is how a caller tells them apart.
    EXPECT_EQ(f.attributes & 0x10, f.name == "SUB.DIR" ? 0x10 : 0) << f.name;
    if (f.name == "HOME.DIR") {
      EXPECT_EQ(f.size, 4);
    }
  }
  EXPECT_EQ(files.FindFiles("T:\\MISSING\\*.DIR", 0, found), err::PathNotFound);
  EXPECT_EQ(files.FindFiles("Q:*.DIR", 0, found), err::DiskNotReady);
  // The list still held the entries of the search above, so a failed search must not leave old
  // results behind.
  EXPECT_TRUE(found.empty());
}

// Name and extension are matched apart. "*" has no extension and so refuses A.B, while "*.*"
// accepts README, whose extension is empty. A "?" at the end of either part matches one character
// or none: AB? takes AB and ABC but not ABCD.
TEST(DosWildcard, NameAndExtensionParts) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } const kCases[] = {
      {"*.DIR", "home.dir", true},  {"*.DIR", "home.dirx", false}, {"*.DIR", "home", false},
      {"*", "README", true},        {"*", "A.B", false},           {"*.*", "README", true},
      {"AB?", "AB", true},          {"AB?", "ABC", true},          {"AB?", "ABCD", false},
      {"A?C", "AC", false},         {"A*C.*", "ABBC.X", true},     {"A*C.*", "ABBD.X", false},
      {"*.?", "X", true},           {"*.?", "X.AB", false},        {"H*.D*", "Home.Dir", true},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The flag says whether the failing component was the last of the path. A missing last one is a
// missing file (53), a missing earlier one a missing path (76). Plain numbers are used here, so a
// changed constant in err would be noticed.
TEST(DosErrors, FromErrno) {
  struct {
    int e;
    bool last;
    int number;
  } const kCases[] = {
      {ENOENT, true, 53},  {ENOENT, false, 76}, {ENOTDIR, true, 76},    {EIO, true, 57},
      {EEXIST, true, 58},  {ENOSPC, true, 61},  {EDQUOT, true, 61},     {EINVAL, true, 64},
      {ENAMETOOLONG, true, 64}, {EMFILE, true, 67}, {ENFILE, true, 67}, {EACCES, true, 70},
      {EPERM, true, 70},   {EROFS, true, 70},   {ENXIO, true, 71},      {ENOMEDIUM, true, 71},
      {ENODEV, true, 71},  {EISDIR, true, 75},  {EXDEV, true, 75},
  };
  for (const auto& c : kCases) EXPECT_EQ(DosErrorFromErrno(c.e, c.last), c.number) << c.e;
}

}  // namespace

namespace {

// Names the DOS rules cannot reach are not listed; of names that differ only
// in case, only the one the resolver opens for the listed name is.
TEST_F(Files, FindFilesListsOnlyNamesThatLeadBackToTheFile) {
  // All of these are legal host names, but a backslash or colon would be read as part of a DOS
  // path, and two contain control characters. The pairs that differ only in case need a file
  // system that keeps them apart.
  for (const char* name : {"a\\b.dir", "tab\tx.dir", "esc\x1b.dir", "c:d.dir", "ok.dir", "mixed.dir", "Mixed.dir",
                           "Exact.dir", "EXACT.DIR"})
    Put(name, "x");
  std::vector<FoundFile> found;
  ASSERT_EQ(files.FindFiles("T:\\*.DIR", 0, found), 0);
  std::vector<std::string> names;
  for (const FoundFile& f : found) names.push_back(f.name);
  // Each pair gives one entry. EXACT.DIR has a file of exactly that spelling; MIXED.DIR has none,
  // and the resolver settles on Mixed.dir, the first of the two by byte value.
  EXPECT_EQ(names, (std::vector<std::string>{"EXACT.DIR", "MIXED.DIR", "OK.DIR"}));
  // What is listed opens the file it stands for.
  std::string path;
  ASSERT_EQ(files.Resolve("T:\\MIXED.DIR", path), 0);
  EXPECT_EQ(fs::path(path).filename(), "Mixed.dir");
}

// Two holders of one file: the second is refused while the first holds it,
// also after the first replaced the file under its name; locking another file
// gives the first lock up.
TEST_F(Files, LockIsExclusiveAndFollowsTheName) {
  Put("PHONES.DIR", "old");
  Put("OTHER.DIR", "x");
  // A second holder in the same process. A lock owned by the process as a whole, like the classic
  // fcntl record lock, would let it in, so the lock has to belong to the DosFiles object.
  DosFiles second;
  second.MapDrive('T', root);
  EXPECT_EQ(files.LockFile("T:\\PHONES.DIR"), 0);
  EXPECT_TRUE(files.HoldsLock("T:\\phones.dir"));
  EXPECT_EQ(files.LockFile("T:\\PHONES.DIR"), 0);  // already held
  EXPECT_EQ(second.LockFile("T:\\PHONES.DIR"), err::PermissionDenied);
  EXPECT_FALSE(second.HoldsLock("T:\\PHONES.DIR"));

  // The replacement puts a new file under the name. A lock kept only on the old file would leave
  // the new one free for the second holder.
  ASSERT_EQ(files.ReplaceFile("T:\\PHONES.DIR", "new"), 0);
  EXPECT_TRUE(files.HoldsLock("T:\\PHONES.DIR"));
  EXPECT_EQ(second.LockFile("T:\\PHONES.DIR"), err::PermissionDenied);

  // One object holds one lock at a time, so taking this one frees PHONES.DIR for the second holder
  // without an unlock.
  EXPECT_EQ(files.LockFile("T:\\OTHER.DIR"), 0);
  EXPECT_EQ(second.LockFile("T:\\PHONES.DIR"), 0);
  files.UnlockFile();
  EXPECT_EQ(second.LockFile("T:\\OTHER.DIR"), 0);
  // LockFile reports a missing file, unlike LockForChange, which answers 0 when there is nothing
  // to lock yet.
  EXPECT_EQ(files.LockFile("T:\\MISSING.DIR"), err::FileNotFound);
}

// Records read only: reads as Random does, every write refused.
TEST_F(Files, RandomReadTakesNoWrites) {
  Put("PHONES.DIR", "abcdef");
  ASSERT_EQ(files.Open(2, "T:\\PHONES.DIR", FileMode::RandomRead, 4), 0);
  std::string bytes;
  // Record 2 starts at byte 4, where only "ef" is left, and is filled up with zeros.
  EXPECT_EQ(files.GetRecord(2, 2, bytes), 0);
  EXPECT_EQ(bytes, std::string("ef\0\0", 4));
  // The error differs from that of an Input channel, where a put is a bad file mode: here records
  // are the right way in, but writing is not permitted.
  EXPECT_EQ(files.PutRecord(2, 1, "zzzz"), err::PermissionDenied);
  EXPECT_EQ(files.Truncate(2, 0), err::PermissionDenied);
  EXPECT_EQ(Get("PHONES.DIR"), "abcdef");
  // Random would create this file; RandomRead needs one that exists.
  EXPECT_EQ(files.Open(2, "T:\\NEW.DIR", FileMode::RandomRead, 4), err::FileNotFound);
  EXPECT_FALSE(fs::exists(root + "/NEW.DIR"));
}

TEST_F(Files, TruncateCutsTheFileBack) {
  Put("PHONES.DIR", "abcdefgh");
  ASSERT_EQ(files.Open(2, "T:\\PHONES.DIR", FileMode::Random, 4), 0);
  // The length is in bytes, not records: 4 keeps "abcd", which is one record.
  EXPECT_EQ(files.Truncate(2, 4), 0);
  EXPECT_EQ(Get("PHONES.DIR"), "abcd");
  EXPECT_EQ(files.Truncate(2, -1), err::IllegalFunctionCall);
}

TEST_F(Files, BoundedReadStopsAtItsLimit) {
  Put("TELOX.CFG", std::string(200000, 'x'));
  ASSERT_EQ(files.Open(3, "T:\\TELOX.CFG", FileMode::Input), 0);
  std::string contents;
  // Reaching the limit is no error, so the result alone does not tell the caller that more of the
  // file follows.
  EXPECT_EQ(files.ReadAll(3, contents, 70000), 0);
  EXPECT_EQ(contents.size(), 70000u);
}

// The rewrite with a backup through a symbolic link: the temporary file and
// the backup are the siblings of the file the link names, the link stays.
TEST_F(Files, SiblingsOfALinkAreThoseOfItsTarget) {
  Put("data/Phones.dir", "old");
  fs::create_symlink("data/Phones.dir", root + "/PH.DIR");
  ASSERT_EQ(files.OpenSibling(5, "T:\\PH.DIR", "$$$"), 0);
  // The sibling takes the name and spelling of the link's target, Phones, and not that of the
  // link, PH.
  EXPECT_TRUE(fs::exists(root + "/data/Phones.$$$"));
  ASSERT_EQ(files.Write(5, "new"), 0);
  ASSERT_EQ(files.Close(5), 0);
  bool replaced = false;
  // The second argument is the extension of the new contents, the third that of the backup. The
  // new file was closed first, so all of it was handed over before it takes the name.
  EXPECT_EQ(files.ReplaceFromSibling("T:\\PH.DIR", "$$$", "BAK", replaced), 0);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(fs::is_symlink(root + "/PH.DIR"));
  EXPECT_EQ(Get("PH.DIR"), "new");
  EXPECT_EQ(Get("data/Phones.BAK"), "old");
  EXPECT_EQ(Names("data"), (std::set<std::string>{"Phones.BAK", "Phones.dir"}));
  EXPECT_EQ(Names(), (std::set<std::string>{"PH.DIR", "data"}));
  // The replacement moved the $$$ file to its final name, so nothing is left to remove.
  EXPECT_EQ(files.RemoveSibling("T:\\PH.DIR", "$$$"), err::FileNotFound);
}

// Without a link the siblings are the DOS name with the other extension.
TEST_F(Files, SiblingsOfAPlainFile) {
  Put("PH.DIR", "old");
  // An earlier backup is in the way. It is replaced and not refused, so only the contents from
  // just before the last rewrite are kept.
  Put("PH.BAK", "older");
  ASSERT_EQ(files.OpenSibling(5, "T:\\PH.DIR", "$$$"), 0);
  ASSERT_EQ(files.Write(5, "new"), 0);
  ASSERT_EQ(files.Close(5), 0);
  bool replaced = false;
  EXPECT_EQ(files.ReplaceFromSibling("T:\\PH.DIR", "$$$", "BAK", replaced), 0);
  EXPECT_EQ(Get("PH.DIR"), "new");
  EXPECT_EQ(Get("PH.BAK"), "old");
  EXPECT_EQ(Names(), (std::set<std::string>{"PH.BAK", "PH.DIR"}));
}

}  // namespace
