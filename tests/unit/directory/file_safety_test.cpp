// Nothing lost: two programs on one directory file, a file that cannot be
// written, a directory file that is a symbolic link, and every save path run
// once for each file call failing in turn, with the file on disk checked to be
// the old one or the new one, byte for byte, after each run.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/update.h"

namespace fs = std::filesystem;

namespace {

const std::string Esc(1, key::Esc);
const char* const FailureText = "Unable to write changes to directory!!!!";
const char* const InUseText = "Directory in use by another TELOX - read only";
const char* const ReadOnlyText = "Directory file is read-only";

DirectoryRecord Rec(const std::string& name) {
  DirectoryRecord r;
  r.SetField(1, name);
  return r;
}

std::string FileOf(const std::vector<std::string>& names) {
  std::string bytes = NewDirectoryHeader().Encode();
  for (const std::string& n : names) bytes += Rec(n).Encode();
  return bytes;
}

// A program of its own on a simulated machine whose drive C: is `folder`.
struct OtherProgram {
  explicit OtherProgram(const std::string& folder) {
    sim.Files().SetDriveMap("C=" + folder);
    sim.Files().SetCurrentDirectory(folder);
    p = std::make_unique<Program>(sim);
    CreateTables(*p);
    p->start.DirectoryName = "PHONES";
  }
  SimMachine sim;
  std::unique_ptr<Program> p;
};

// A medium that takes no writes: every open for writing is refused.
class ReadOnlyMedium : public HostFileCalls {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY) return errno = EROFS, -1;
    return HostFileCalls::Open(path, flags, mode);
  }
};

class FileSafetyTest : public SimTest {
 protected:
  void SetUp() override {
    CreateTables(*p);
    p->start.DirectoryName = "PHONES";
  }
  static void Load(Program& program) {
    int16_t error = -7;
    LoadDirectory(program, error);
    ASSERT_EQ(error, 0);
  }
  // The update menu with a step that expects `message` in the message window
  // and ends its wait.
  static void Refused(SimMachine& m, Program& program, const std::string& keys, const std::string& message) {
    m.ThenType(keys);
    m.Then([message](SimMachine& s) {
      EXPECT_EQ(s.RowText(13).find(message) != std::string::npos, true) << s.ScreenDump();
      s.Type(Esc);
    });
    UpdateDirectory(program, program.start.DirectoryName);
    EXPECT_TRUE(m.ScriptDone()) << m.ScreenDump();
  }
};

// The second program reads the file only: every change is refused with the
// message and nothing is written, also after the first one rewrote the file;
// once the first has loaded another directory the second gets the lock.
TEST_F(FileSafetyTest, SecondProgramOnADirectoryReadsItOnly) {
  dir.Write("PHONES.DIR", FileOf({"Alpha", "Beta"}));
  dir.Write("OTHER.DIR", FileOf({}));
  Load(*p);
  EXPECT_EQ(p->dir.Access, DirectoryAccess::Writable);

  OtherProgram b(dir.path());
  Load(*b.p);
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::InUse);
  EXPECT_EQ(b.p->dir.RecordCount, 3);  // browsable all the same
  EXPECT_STREQ(ReadOnlyMessage(*b.p), InUseText);
  const std::string before = dir.Read("PHONES.DIR");
  b.p->sel.SelectedEntry = 1;
  for (const char* keys : {"\r", "E\r", "D\r"}) {
    SCOPED_TRACE(keys);
    Refused(b.sim, *b.p, keys, InUseText);
    EXPECT_EQ(b.p->sel.SelectedEntry, 1);  // left, so the main menu loads the file again
  }
  StoreDeleted(*b.p, 1);
  Refused(b.sim, *b.p, "O\r", InUseText);
  EXPECT_EQ(dir.Read("PHONES.DIR"), before);

  // The first program deletes an entry: the new file is still its own.
  p->sel.SelectedEntry = 1;
  sim.ThenType("D\r");
  sim.ThenType("\r");
  UpdateDirectory(*p, "PHONES");
  EXPECT_EQ(dir.Read("PHONES.DIR"), FileOf({"Beta"}));
  Load(*b.p);
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::InUse);
  Load(*p);
  EXPECT_EQ(p->dir.Access, DirectoryAccess::Writable);

  p->start.DirectoryName = "OTHER";
  Load(*p);
  Load(*b.p);
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::Writable);
  EXPECT_EQ(ReadOnlyMessage(*b.p), nullptr);
}

// A program that reads the file only because another held it takes the lock
// when it is asked to change the file and the other has let it go.
TEST_F(FileSafetyTest, ReadOnlyInstanceTakesTheLockOnceItIsFree) {
  dir.Write("PHONES.DIR", FileOf({"Alpha"}));
  dir.Write("OTHER.DIR", FileOf({}));
  Load(*p);
  OtherProgram b(dir.path());
  Load(*b.p);
  ASSERT_EQ(b.p->dir.Access, DirectoryAccess::InUse);
  p->start.DirectoryName = "OTHER";
  Load(*p);  // the first gives the file up

  EXPECT_FALSE(RefuseChange(*b.p));
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::Writable);
  EXPECT_TRUE(b.sim.Files().HoldsLock("C:\\PHONES.DIR"));
  p->start.DirectoryName = "PHONES";
  Load(*p);
  EXPECT_EQ(p->dir.Access, DirectoryAccess::InUse);  // now the second holds it

  // Freed after another program replaced the file: the change is refused,
  // the file read again, and then it takes changes.
  b.p->start.DirectoryName = "OTHER";
  Load(*b.p);
  Load(*p);
  ASSERT_EQ(p->dir.Access, DirectoryAccess::Writable);
  b.p->start.DirectoryName = "PHONES";
  Load(*b.p);
  ASSERT_EQ(b.p->dir.Access, DirectoryAccess::InUse);
  dir.Write("NEW.TMP", FileOf({"Alpha", "Imported", "Again"}));
  fs::rename(dir.File("NEW.TMP"), dir.File("PHONES.DIR"));
  p->start.DirectoryName = "OTHER";
  Load(*p);
  b.sim.Then([](SimMachine& s) {
    EXPECT_NE(s.FindRow(ChangedMessage), 0) << s.ScreenDump();
    s.Type(Esc);
  });
  EXPECT_TRUE(RefuseChange(*b.p));
  EXPECT_EQ(b.p->sel.SelectedEntry, -1);
  Load(*b.p);
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::Writable);
  EXPECT_EQ(b.p->dir.RecordCount, 4);
  EXPECT_FALSE(RefuseChange(*b.p));
}

// A file that another program replaced, grew or removed since this one read
// it takes no change: the user is told, nothing is written into the file that
// has gone, and the main menu reads the file again.
TEST_F(FileSafetyTest, AFileChangedUnderTheProgramIsReadAgain) {
  struct {
    const char* name;
    std::function<void(const TempDir&)> change;
  } cases[] = {
      {"replaced", [](const TempDir& d) {
         d.Write("NEW.TMP", FileOf({"Alpha", "Imported"}));
         fs::rename(d.File("NEW.TMP"), d.File("PHONES.DIR"));
       }},
      {"grown", [](const TempDir& d) {
         std::ofstream(d.File("PHONES.DIR"), std::ios::binary | std::ios::app) << Rec("Appended").Encode();
       }},
      {"removed", [](const TempDir& d) { fs::remove(d.File("PHONES.DIR")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("PHONES.DIR", FileOf({"Alpha"}));
    Load(*p);
    fs::create_hard_link(dir.File("PHONES.DIR"), dir.File("LOADED"));  // the file as loaded
    const std::string loaded = dir.Read("LOADED");
    c.change(dir);
    const std::string now = dir.Exists("PHONES.DIR") ? dir.Read("PHONES.DIR") : "";
    p->sel.SelectedEntry = 1;
    Refused(sim, *p, "\r", ChangedMessage);
    EXPECT_EQ(p->sel.SelectedEntry, -1);
    EXPECT_EQ(dir.Exists("PHONES.DIR") ? dir.Read("PHONES.DIR") : "", now);
    if (std::string(c.name) != "grown") {
      EXPECT_EQ(dir.Read("LOADED"), loaded);
    }
    fs::remove(dir.File("LOADED"));
  }
}

// An entry typed while another program replaced the file is not written into
// the file that has gone: it waits in the deleted-entry store, and the file is
// read again.
TEST_F(FileSafetyTest, AnEntryTypedWhileTheFileWasReplacedIsKept) {
  dir.Write("PHONES.DIR", FileOf({"Alpha"}));
  Load(*p);
  fs::create_hard_link(dir.File("PHONES.DIR"), dir.File("LOADED"));
  sim.ThenType("\r");  // Add
  sim.ThenType("Gamma" + Esc);
  sim.Then([this](SimMachine& s) {
    dir.Write("NEW.TMP", FileOf({"Alpha", "Imported"}));
    fs::rename(dir.File("NEW.TMP"), dir.File("PHONES.DIR"));
    s.Type("\r");  // SAVE
  });
  sim.Then([](SimMachine& s) {
    EXPECT_NE(s.FindRow("entry kept for OOOPS - Restore"), 0) << s.ScreenDump();
    s.Type(Esc);
  });
  UpdateDirectory(*p, "PHONES");
  EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  EXPECT_EQ(p->sel.SelectedEntry, -1);
  EXPECT_EQ(dir.Read("PHONES.DIR"), FileOf({"Alpha", "Imported"}));
  EXPECT_EQ(dir.Read("LOADED"), FileOf({"Alpha"}));
  ASSERT_EQ(p->deleted.DeletedCount, 1);
  EXPECT_EQ(TrimRight(p->deleted.DeletedEntries[1].Name), "Gamma");
}

// A file on a medium that takes no writes is loaded for browsing and dialling;
// every change is refused with its message and the file stays as it was.
TEST_F(FileSafetyTest, ReadOnlyFileIsBrowsedAndChangesAreRefused) {
  dir.Write("PHONES.DIR", FileOf({"Alpha", "Beta"}));
  sim.Files().SetHostCalls(std::make_shared<ReadOnlyMedium>());
  Load(*p);
  EXPECT_EQ(p->dir.Access, DirectoryAccess::ReadOnly);
  EXPECT_EQ(p->dir.RecordCount, 3);
  EXPECT_EQ(p->dir.ListLines[1], "Alpha");
  p->sel.SelectedEntry = 2;
  for (const char* keys : {"\r", "E\r", "D\r"}) {
    SCOPED_TRACE(keys);
    Refused(sim, *p, keys, ReadOnlyText);
  }
  EXPECT_EQ(dir.Read("PHONES.DIR"), FileOf({"Alpha", "Beta"}));
  EXPECT_FALSE(dir.Exists("PHONES.$$$"));
}

// A directory file that is a symbolic link: the deletion rewrites the file the
// link names, in its folder, with the backup beside it; the link stays.
TEST_F(FileSafetyTest, DeletionKeepsASymbolicLink) {
  fs::create_directory(dir.File("data"));
  dir.Write("data/phones.dir", FileOf({"Alpha", "Beta"}));
  fs::create_symlink("data/phones.dir", dir.File("PHONES.DIR"));
  Load(*p);
  p->sel.SelectedEntry = 1;
  sim.ThenType("D\r");
  sim.ThenType("\r");
  UpdateDirectory(*p, "PHONES");
  EXPECT_TRUE(fs::is_symlink(dir.File("PHONES.DIR")));
  EXPECT_EQ(fs::read_symlink(dir.File("PHONES.DIR")), "data/phones.dir");
  EXPECT_EQ(dir.Read("data/phones.dir"), FileOf({"Beta"}));
  EXPECT_EQ(dir.Read("data/phones.BAK"), FileOf({"Alpha", "Beta"}));
  EXPECT_FALSE(dir.Exists("PHONES.BAK"));
  EXPECT_FALSE(dir.Exists("data/phones.$$$"));
  // The next load takes the lock of the rewritten file.
  Load(*p);
  OtherProgram b(dir.path());
  Load(*b.p);
  EXPECT_EQ(b.p->dir.Access, DirectoryAccess::InUse);
}

// A failed header write leaves no file behind; a written one is whole.
TEST_F(FileSafetyTest, NewFileHasItsWholeHeaderOrIsNotThere) {
  for (FailingCalls::Kind kind : FailingCalls::AllKinds) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FailingCalls::Name(kind)) + " #" + std::to_string(n));
      OtherProgram run(dir.path());
      auto faults = std::make_shared<FailingCalls>(kind, n, kind == FailingCalls::Kind::Write ? ENOSPC : EIO);
      run.sim.Files().SetHostCalls(faults);
      run.sim.ThenType(Esc);  // the status line's wait
      int16_t error = -7;
      CreateDirectoryFile(*run.p, "NEWFILE", error);
      run.sim.Files().SetHostCalls(nullptr);
      run.sim.Files().CloseAll();
      if (dir.Exists("NEWFILE.DIR")) {
        EXPECT_EQ(dir.Read("NEWFILE.DIR"), NewDirectoryHeader().Encode());
        fs::remove(dir.File("NEWFILE.DIR"));
      } else {
        EXPECT_NE(error, 0);
      }
      if (!faults->fired) {
        EXPECT_EQ(error, 0);
        break;
      }
      ASSERT_LT(n, 50);
    }
  }
}

// One save path run with the Nth call of one kind failing. The scripted keys
// are typed one step at a time; a step that finds a failure message on the
// screen notes it and ends its wait instead.
struct SaveRun {
  std::deque<std::string> keys;
  bool sawMessage = false;
};

struct SavePath {
  const char* what;
  std::vector<std::string> keys;
  int16_t selected;  // SelectedEntry before the update menu
  bool storeFirst;   // an entry in the clipboard store first
  bool noHardLinks;
  std::string after;  // the directory file after the save
  friend void PrintTo(const SavePath& path, std::ostream* os) { *os << path.what; }
};

class EverySavePath : public FileSafetyTest, public ::testing::WithParamInterface<SavePath> {};

TEST_P(EverySavePath, LeavesTheOldFileOrTheNewOneAndSaysSoWhenOld) {
  const SavePath& path = GetParam();
  const std::string before = FileOf({"Alpha", "Beta"});
  struct Fault {
    FailingCalls::Kind kind;
    int error;
    size_t partial;
  };
  std::vector<Fault> faults;
  for (FailingCalls::Kind kind : FailingCalls::AllKinds) faults.push_back({kind, EIO, 0});
  faults.push_back({FailingCalls::Kind::Write, ENOSPC, 100});  // the disk full halfway

  int runs = 0;
  for (const Fault& fault : faults) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FailingCalls::Name(fault.kind)) + " #" + std::to_string(n) +
                   (fault.partial ? " (partial)" : ""));
      for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
      dir.Write("PHONES.DIR", before);
      dir.Write("PHONES.BAK", "an older backup");
      OtherProgram run(dir.path());
      Load(*run.p);
      if (path.storeFirst) StoreDeleted(*run.p, 1);
      run.p->sel.SelectedEntry = path.selected;
      auto calls = std::make_shared<FailingCalls>(fault.kind, n, fault.error, fault.partial);
      calls->noHardLinks = path.noHardLinks;
      run.sim.Files().SetHostCalls(calls);

      SaveRun script{{path.keys.begin(), path.keys.end()}};
      for (int step = 0; step < 20; ++step) {
        run.sim.Then([&script](SimMachine& m) {
          if (m.FindRow(FailureText) != 0) {
            script.sawMessage = true;
            m.Type(Esc);
          } else if (!script.keys.empty()) {
            m.Type(script.keys.front());
            script.keys.pop_front();
          } else {
            m.Type(Esc);
          }
        });
      }
      UpdateDirectory(*run.p, "PHONES");
      run.sim.Files().SetHostCalls(nullptr);
      run.sim.Files().CloseAll();
      ++runs;

      const std::string onDisk = dir.Read("PHONES.DIR");
      EXPECT_TRUE(onDisk == before || onDisk == path.after) << onDisk.size() << " bytes";
      if (onDisk != path.after) {
        EXPECT_TRUE(script.sawMessage);
      }
      if (!calls->fired) {
        EXPECT_EQ(onDisk, path.after);
        break;
      }
      ASSERT_LT(n, 100);
    }
  }
  EXPECT_GT(runs, static_cast<int>(faults.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, EverySavePath,
    ::testing::Values(SavePath{"add", {"\r", "Gamma" + Esc + "\r", Esc + "Q\r"}, 0, false, false,
                               FileOf({"Alpha", "Beta", "Gamma"})},
                      SavePath{"edit", {"E\r", "X" + Esc + "\r"}, 2, false, false, FileOf({"Alpha", "XBeta"})},
                      SavePath{"restore", {"O\r", "\r", Esc + "\r"}, 0, true, false,
                               FileOf({"Alpha", "Beta", "Alpha"})},
                      SavePath{"delete", {"D\r", "\r"}, 1, false, false, FileOf({"Beta"})},
                      SavePath{"delete without hard links", {"D\r", "\r"}, 1, false, true, FileOf({"Beta"})}),
    [](const ::testing::TestParamInfo<SavePath>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

}  // namespace
