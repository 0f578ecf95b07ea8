// Directory update on the simulated machine: the add loop, editing, the full
// checks, deleting with the safe rewrite, the clipboard store and restoring,
// with the bytes of the directory file checked after each step, and the
// failures of the file layer injected under the saves and the rewrite.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/update.h"

namespace {

constexpr char Esc = key::Esc;
constexpr size_t RecordLength = DirectoryRecord::RecordLength;
const char* const FailureText = "Unable to write changes to directory!!!!";

DirectoryRecord Rec(const std::string& name, const std::string& phone = "", int16_t reserved = 0) {
  DirectoryRecord r;
  r.SetField(1, name);
  r.SetField(5, phone);
  r.Reserved = reserved;
  return r;
}

// The bytes of a directory file: the header and the entries.
std::string FileOf(const std::vector<DirectoryRecord>& entries) {
  std::string bytes = NewDirectoryHeader().Encode();
  for (const DirectoryRecord& r : entries) bytes += r.Encode();
  return bytes;
}

std::vector<DirectoryRecord> Numbered(int n) {
  std::vector<DirectoryRecord> v;
  for (int i = 1; i <= n; ++i) v.push_back(Rec("Entry " + std::to_string(i), "555-01" + std::to_string(i), 0));
  return v;
}

using FaultyCalls = FailingCalls;

// The permission bits of a file.
mode_t ModeOf(const std::string& hostPath) {
  struct stat st {};
  EXPECT_EQ(::stat(hostPath.c_str(), &st), 0) << hostPath;
  return st.st_mode & 07777;
}

class UpdateTest : public SimTest {
 protected:
  // New files are made 0644, so that a private file shows the difference.
  void SetUp() override {
    oldUmask_ = ::umask(022);
    CreateTables(*p);
    p->start.DirectoryName = "PHONES";
  }
  void TearDown() override { ::umask(oldUmask_); }
  // Writes PHONES.DIR and loads it.
  void Start(const std::vector<DirectoryRecord>& entries) {
    dir.Write("PHONES.DIR", FileOf(entries));
    Load();
  }
  void Load() {
    int16_t error = -7;
    LoadDirectory(*p, error);
    ASSERT_EQ(error, 0) << sim.ScreenDump();
  }
  void Update() { UpdateDirectory(*p, p->start.DirectoryName); }
  std::string File() const { return dir.Read("PHONES.DIR"); }
  int16_t& Selected() { return p->sel.SelectedEntry; }
  DeletedStore& Store() { return p->deleted; }

  // A step that checks the file's bytes, then types the keys.
  void ThenFileIs(const std::string& bytes, const std::string& keys) {
    sim.Then([this, bytes, keys](SimMachine& m) {
      EXPECT_EQ(File(), bytes);
      m.Type(keys);
    });
  }
  // A step that checks the message window's text and ends its wait.
  void ThenMessage(const std::string& text) {
    sim.Then([text](SimMachine& m) {
      EXPECT_NE(m.RowText(13).find(text), std::string::npos) << m.ScreenDump();
      m.Type(std::string(1, Esc));
    });
  }
  // Delete selected entry, and DELETE on the confirmation bar.
  void ThenDelete() {
    sim.ThenType("D\r");
    sim.ThenType("\r");
  }
  // Runs the update menu with the steps queued, and checks they were all used.
  void RunUpdate() {
    Update();
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
  mode_t oldUmask_ = 0;
};

// --- adding and editing ---

TEST_F(UpdateTest, AddLoopAppendsEachSavedEntryAtOnce) {
  Start({});
  const DirectoryRecord alice = [] {
    DirectoryRecord r = Rec("Alice Archer", "A555-0101");
    r.SetField(2, "1 Main St");
    r.SetField(6, "friend");
    return r;
  }();
  sim.ThenType("\r");  // Add a new entry
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(22).find("ENTER OR EDIT ENTRY - PRESS ESC"), std::string::npos);
    EXPECT_NE(m.RowText(23).find("OR RIGHT MOUSE BUTTON WHEN DONE"), std::string::npos);
    EXPECT_NE(m.RowText(8).find("PREFIXES"), std::string::npos) << m.ScreenDump();
    EXPECT_EQ(m.Text(9, 4, 3), "A: ");
    EXPECT_EQ(m.Text(18, 4, 3), "J: ");
    m.Type(std::string("Alice Archer\r1 Main St\r\r\rA555-0101\rfriend") + Esc);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(7).find(" SAVE CANCEL EDIT QUIT "), std::string::npos) << m.ScreenDump();
    EXPECT_NE(m.RowText(8).find("Make this entry permanent"), std::string::npos);
    m.Type("\r");
  });
  // The form starts again empty for the next entry; Alice is in the file.
  sim.Then([&](SimMachine& m) {
    EXPECT_EQ(File(), FileOf({alice}));
    EXPECT_EQ(TrimRight(m.Text(12, 47, 32)), "");
    m.Type(std::string("Bob") + Esc + "\r");
  });
  ThenFileIs(FileOf({alice, Rec("Bob")}), std::string(1, Esc) + "Q\r");
  RunUpdate();
  EXPECT_EQ(p->dir.RecordCount, 3);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(p->dir.DirectoryEntries[2], Rec("Bob"));
  EXPECT_EQ(p->dir.ListLines[2], "Bob");
}

TEST_F(UpdateTest, EditingKeepsReserved) {
  Start({Rec("Alice", "555", 1234), Rec("Bob")});
  Selected() = 1;
  sim.ThenType("E\r");  // Edit selected entry
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(12).find("Name:  Alice"), std::string::npos) << m.ScreenDump();
    m.Type(std::string("X") + Esc + "\r");
  });
  RunUpdate();
  EXPECT_EQ(File(), FileOf({Rec("XAlice", "555", 1234), Rec("Bob")}));
  EXPECT_EQ(Selected(), 0);
}

TEST_F(UpdateTest, CancelBringsBackTheStoredValuesAndEditKeepsTheTypedOnes) {
  DirectoryRecord stored = Rec("Alice", "555-0101", 7);
  stored.SetField(2, "Street");
  stored.SetField(3, "Town");
  Start({stored});
  const std::string original = File();
  Selected() = 1;
  sim.ThenType("E\r");
  sim.ThenType(std::string("X\rY\rZ") + Esc + "E\r");  // three fields changed, then EDIT
  sim.Then([&](SimMachine& m) {
    // Editing goes on with the typed values; the file is untouched.
    EXPECT_EQ(TrimRight(m.Text(12, 47, 32)), "XAlice") << m.ScreenDump();
    EXPECT_EQ(File(), original);
    m.Type(std::string(1, Esc) + "C\r");  // CANCEL
  });
  sim.Then([&](SimMachine& m) {
    EXPECT_EQ(TrimRight(m.Text(12, 47, 32)), "Alice") << m.ScreenDump();
    EXPECT_EQ(File(), original);
    m.Type(std::string("\rW") + Esc + "E\r");  // Address1 changed, then EDIT
  });
  sim.ThenType(std::string(1, Esc) + "S\r");
  RunUpdate();
  DirectoryRecord saved = stored;
  saved.SetField(2, "WStreet");
  EXPECT_EQ(File(), FileOf({saved}));
}

TEST_F(UpdateTest, NameStartingWithABlankIsNotSaved) {
  for (const std::string name : {" Ann", ""}) {
    SCOPED_TRACE("name '" + name + "'");
    Start({Rec("Alice")});
    sim.ThenType("\r");
    sim.ThenType(name + Esc + "\r");  // SAVE is refused: the bar stays
    sim.Then([&](SimMachine& m) {
      EXPECT_NE(m.RowText(7).find("SAVE CANCEL EDIT QUIT"), std::string::npos) << m.ScreenDump();
      EXPECT_EQ(File(), FileOf({Rec("Alice")}));
      m.Type("Q\r");
    });
    RunUpdate();
    EXPECT_EQ(File(), FileOf({Rec("Alice")}));
    EXPECT_EQ(p->dir.RecordCount, 2);
  }
}

TEST_F(UpdateTest, CancelledBarComesBackWithQuit) {
  Start({});
  sim.ThenType("\r");
  sim.ThenType(std::string("Ann") + Esc + Esc);  // the bar left with ESC
  sim.Then([](SimMachine& m) {
    // QUIT is highlighted now: its explanation is shown.
    EXPECT_NE(m.RowText(8).find("Return to main menu"), std::string::npos) << m.ScreenDump();
    m.Type("\r");
  });
  RunUpdate();
  EXPECT_EQ(File(), FileOf({}));
  EXPECT_EQ(Selected(), 0);
}

// --- the full checks ---

TEST_F(UpdateTest, FullChecksAtSizeLimit) {
  p->start.SizeLimit = 3;  // two entries
  {
    SCOPED_TRACE("Add refused");
    Start(Numbered(2));
    Selected() = 2;
    sim.ThenType("\r");
    ThenMessage("The directory file is full!");
    RunUpdate();
    EXPECT_EQ(File(), FileOf(Numbered(2)));
    EXPECT_EQ(Selected(), 2);  // left as it was
  }
  {
    SCOPED_TRACE("the add loop ends when the file is full");
    Start(Numbered(1));
    sim.ThenType("\r");
    sim.ThenType(std::string("Ann") + Esc + "\r");
    ThenMessage("Last record saved but the directory file is now full!");
    RunUpdate();
    std::vector<DirectoryRecord> expected = Numbered(1);
    expected.push_back(Rec("Ann"));
    EXPECT_EQ(File(), FileOf(expected));
    EXPECT_EQ(Selected(), -2);  // the main menu reloads
  }
  {
    SCOPED_TRACE("restore refused");
    Start(Numbered(2));
    StoreDeleted(*p, 1);
    sim.ThenType("O\r");  // OOOPS - Restore deleted entry
    sim.ThenType("\r");
    ThenMessage("Can't restore - the directory file is full!");
    RunUpdate();
    EXPECT_EQ(File(), FileOf(Numbered(2)));
  }
}

// --- deleting ---

TEST_F(UpdateTest, DeleteRewritesTheFileAndKeepsTheBackup) {
  struct {
    const char* what;
    int entries, deleted;
  } cases[] = {{"the first", 3, 1}, {"a middle", 3, 2}, {"the last", 3, 3}, {"the only", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("PHONES.BAK", "an older backup");
    dir.Write("PHONES.$$$", "left over");
    Start(Numbered(c.entries));
    const std::string original = File();
    const int16_t storedBefore = Store().DeletedCount;
    Selected() = static_cast<int16_t>(c.deleted);
    sim.ThenType("D\r");
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.RowText(12).find("Name:  Entry"), std::string::npos) << m.ScreenDump();
      EXPECT_NE(m.RowText(21).find(" DELETE  CANCEL "), std::string::npos);
      EXPECT_NE(m.RowText(22).find("Delete the selected entry"), std::string::npos);
      m.Type("\r");
    });
    RunUpdate();
    std::vector<DirectoryRecord> rest = Numbered(c.entries);
    rest.erase(rest.begin() + (c.deleted - 1));
    EXPECT_EQ(File(), FileOf(rest));
    EXPECT_EQ(dir.Read("PHONES.BAK"), original);
    EXPECT_FALSE(dir.Exists("PHONES.$$$"));
    EXPECT_EQ(Selected(), -1);  // the main menu reloads
    EXPECT_EQ(p->dir.RecordCount, c.entries);
    EXPECT_EQ(Store().DeletedCount, storedBefore + 1);
    EXPECT_EQ(Store().DeletedEntries[Store().DeletedCount], Numbered(c.entries)[c.deleted - 1]);
    EXPECT_EQ(sim.FindRow(FailureText), 0);
    Load();  // as the main menu does
  }
}

TEST_F(UpdateTest, DeleteCancelledChangesNothing) {
  Start(Numbered(2));
  Selected() = 1;
  sim.ThenType("D\r");
  sim.ThenType("C\r");
  RunUpdate();
  EXPECT_EQ(File(), FileOf(Numbered(2)));
  EXPECT_FALSE(dir.Exists("PHONES.BAK"));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Store().DeletedCount, 0);
}

// The rewritten file has the permission bits of the file it replaces, however
// far they are from those of a new file; base.BAK keeps them as well.
TEST_F(UpdateTest, DeleteKeepsThePermissionsOfTheDirectoryFile) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}}) {
    SCOPED_TRACE(mode);
    Start(Numbered(2));
    ASSERT_EQ(::chmod(dir.File("PHONES.DIR").c_str(), mode), 0);
    Selected() = 1;
    ThenDelete();
    RunUpdate();
    EXPECT_EQ(File(), FileOf({Numbered(2)[1]}));
    EXPECT_EQ(ModeOf(dir.File("PHONES.DIR")), mode);
    EXPECT_EQ(ModeOf(dir.File("PHONES.BAK")), mode);
    Load();
  }
}

TEST_F(UpdateTest, CopyPermissionsGivesTheSecondFileTheBitsOfTheFirst) {
  struct {
    const char* from;
    const char* to;
    int error;
    mode_t after;  // of B.$$$
  } cases[] = {
      {"A.DIR", "B.$$$", 0, 0600},
      {"a.dir", "b.$$$", 0, 0600},  // found in any case, as every name
      {"NONE.DIR", "B.$$$", 53, 0644},
      {"A.DIR", "NONE.$$$", 53, 0644},
      {"NOWHERE\\A.DIR", "B.$$$", 76, 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    dir.Write("A.DIR", "a");
    dir.Write("B.$$$", "b");
    ASSERT_EQ(::chmod(dir.File("A.DIR").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.File("B.$$$").c_str(), 0644), 0);
    EXPECT_EQ(sim.Files().CopyPermissions(c.from, c.to), c.error);
    EXPECT_EQ(ModeOf(dir.File("B.$$$")), c.after);
    EXPECT_EQ(ModeOf(dir.File("A.DIR")), 0600u);
  }
}

TEST_F(UpdateTest, DeleteCarriesOverRecordsBeyondSizeLimit) {
  p->start.SizeLimit = 3;  // two of the four entries are loaded
  dir.Write("PHONES.DIR", FileOf(Numbered(4)));
  sim.ThenType("\r");  // the "Only 2 out of 4 records" message waits for a key
  Load();
  ASSERT_EQ(p->dir.RecordCount, 3);
  Selected() = 1;
  ThenDelete();
  RunUpdate();
  std::vector<DirectoryRecord> rest = Numbered(4);
  rest.erase(rest.begin());
  EXPECT_EQ(File(), FileOf(rest));
}

TEST_F(UpdateTest, NoSelectionForEditDeleteAndCopy) {
  Start(Numbered(1));
  for (const char* keys : {"E\r", "D\r", "C\r"}) {
    SCOPED_TRACE(keys);
    Selected() = 0;
    sim.ThenType(keys);
    ThenMessage("No number has been selected yet");
    RunUpdate();
    EXPECT_EQ(File(), FileOf(Numbered(1)));
  }
  sim.ThenType("O\r");
  ThenMessage("There is no deleted entry to restore");
  RunUpdate();
}

// --- the clipboard store and restoring ---

TEST_F(UpdateTest, CopyingElevenTimesKeepsTheLastTen) {
  Start(Numbered(11));
  for (int i = 1; i <= 11; ++i) {
    Selected() = static_cast<int16_t>(i);
    sim.ThenType("C\r");
    ThenMessage("Entry successfully saved to clipboard");
    RunUpdate();
    EXPECT_EQ(Selected(), 0);
  }
  EXPECT_EQ(Store().DeletedCount, 10);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(Store().DeletedEntries[k], Numbered(11)[k]) << k;
  EXPECT_EQ(File(), FileOf(Numbered(11)));
}

TEST_F(UpdateTest, RestoringTheSameEntryTwiceAppendsTwoEqualEntries) {
  const DirectoryRecord kept = Rec("Carol", "B555-0199", -5);
  Start({kept, Rec("Dave")});
  Selected() = 1;
  ThenDelete();
  RunUpdate();
  Load();
  ASSERT_EQ(File(), FileOf({Rec("Dave")}));

  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    sim.ThenType("O\r");
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.FindRow("SELECT ENTRY TO RESTORE"), 0) << m.ScreenDump();
      EXPECT_NE(m.FindRow("Carol"), 0);
      EXPECT_NE(m.RowText(25).find("ESC or right mouse button to cancel"), std::string::npos);
      m.Type("\r");
    });
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.RowText(12).find("Name:  Carol"), std::string::npos) << m.ScreenDump();
      m.Type(std::string(1, Esc) + "\r");
    });
    RunUpdate();
    EXPECT_EQ(Store().DeletedCount, 1);  // the restored entry stays in the store
  }
  EXPECT_EQ(File(), FileOf({Rec("Dave"), kept, kept}));
}

TEST_F(UpdateTest, RestoreIntoAnotherDirectoryFile) {
  Start({Rec("Alice", "555-0101", 3)});
  Selected() = 1;
  sim.ThenType("C\r");
  ThenMessage("Entry successfully saved to clipboard");
  RunUpdate();

  dir.Write("OTHER.DIR", FileOf({Rec("Zed")}));
  p->start.DirectoryName = "OTHER";
  Load();
  sim.ThenType("O\r");
  sim.ThenType("\r");
  sim.ThenType(std::string(1, Esc) + "\r");
  RunUpdate();
  EXPECT_EQ(dir.Read("OTHER.DIR"), FileOf({Rec("Zed"), Rec("Alice", "555-0101", 3)}));
  EXPECT_EQ(File(), FileOf({Rec("Alice", "555-0101", 3)}));
}

TEST_F(UpdateTest, RestoreListCancelledChangesNothing) {
  Start(Numbered(2));
  StoreDeleted(*p, 2);
  Selected() = 1;
  sim.ThenType("O\r");
  sim.ThenType(std::string(1, Esc));
  RunUpdate();
  EXPECT_EQ(File(), FileOf(Numbered(2)));
  EXPECT_EQ(Selected(), 1);  // left as it was
}

// --- failures of the file layer ---

// A write or sync that fails under a save: the message, the entry in memory,
// and on disk the old file or the new one (whole records only count).
TEST_F(UpdateTest, FailedSaveIsReportedAndTheEntryStaysInMemory) {
  struct {
    const char* what;
    FaultyCalls::Kind kind;
    int error;
    size_t partial;
  } cases[] = {
      {"a failing write", FaultyCalls::Kind::Write, EIO, 0},
      {"a failing sync", FaultyCalls::Kind::Fdatasync, EIO, 0},
      {"the disk full halfway", FaultyCalls::Kind::Write, ENOSPC, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.Files().SetHostCalls(nullptr);
    Start({Rec("Alice")});
    const std::string before = File();
    const std::string after = FileOf({Rec("Alice"), Rec("Bob")});
    auto faults = std::make_shared<FaultyCalls>(c.kind, 1, c.error, c.partial);
    sim.Files().SetHostCalls(faults);
    sim.ThenType("\r");
    sim.ThenType(std::string("Bob") + Esc + "\r");
    ThenMessage(FailureText);
    sim.ThenType(std::string(1, Esc) + "Q\r");  // the next empty form: QUIT
    sim.speaker.notes.clear();
    RunUpdate();
    EXPECT_TRUE(faults->fired);
    EXPECT_FALSE(sim.speaker.notes.empty());  // the alert tones
    const std::string onDisk = File();
    const std::string whole = onDisk.substr(0, onDisk.size() / RecordLength * RecordLength);
    EXPECT_TRUE(whole == before || whole == after) << onDisk.size();
    EXPECT_EQ(p->dir.RecordCount, 3);
    EXPECT_EQ(p->dir.DirectoryEntries[2], Rec("Bob"));
  }
}

// After a failed append the next save writes the entry kept in memory too, so
// the file never gets a record of zero bytes in its place.
TEST_F(UpdateTest, NextSaveWritesAnEntryWhoseWriteFailed) {
  Start({Rec("Alice")});
  auto faults = std::make_shared<FaultyCalls>(FaultyCalls::Kind::Write, 1, ENOSPC);
  sim.Files().SetHostCalls(faults);
  sim.ThenType("\r");
  sim.ThenType(std::string("Bob") + Esc + "\r");
  ThenMessage(FailureText);
  sim.ThenType(std::string("Carol") + Esc + "\r");
  sim.ThenType(std::string(1, Esc) + "Q\r");
  RunUpdate();
  EXPECT_EQ(File(), FileOf({Rec("Alice"), Rec("Bob"), Rec("Carol")}));
}

// Failures under the rewrite after a deletion: where the rewrite cannot finish
// the failure window appears and the directory file is the original; the
// entry is in the store either way.
TEST_F(UpdateTest, FailedRewriteLeavesTheOriginalFile) {
  struct {
    const char* what;
    FaultyCalls::Kind kind;
    int failOn;
    int error;
    size_t partial;
    int16_t selectedAfter;
  } cases[] = {
      {"a failing write", FaultyCalls::Kind::Write, 1, EIO, 0, 2},
      {"the disk full halfway", FaultyCalls::Kind::Write, 2, ENOSPC, 50, 2},
      {"a failing sync of base.$$$", FaultyCalls::Kind::Fsync, 1, EIO, 0, 2},
      {"a failing close of base.$$$", FaultyCalls::Kind::Close, 1, EIO, 0, 2},
      {"a failing close of the directory file", FaultyCalls::Kind::Close, 2, EIO, 0, -1},
      {"a failing link to base.BAK", FaultyCalls::Kind::Link, 1, EIO, 0, -1},
      {"a failing rename over base.DIR", FaultyCalls::Kind::Rename, 1, EIO, 0, -1},
      {"base.$$$ refusing the bits of base.DIR", FaultyCalls::Kind::Fchmod, 1, EPERM, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.Files().SetHostCalls(nullptr);
    Start(Numbered(3));
    ASSERT_EQ(::chmod(dir.File("PHONES.DIR").c_str(), 0600), 0);  // a private file
    const std::string original = File();
    const int16_t storedBefore = Store().DeletedCount;
    auto faults = std::make_shared<FaultyCalls>(c.kind, c.failOn, c.error, c.partial);
    sim.Files().SetHostCalls(faults);
    Selected() = 2;
    ThenDelete();
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(m.RowText(12).find(FailureText), 19u) << m.ScreenDump();
      EXPECT_NE(m.RowText(13).find("Disk is probably full or write protected..."), std::string::npos);
      EXPECT_NE(m.RowText(14).find("or you entered an improper file name..."), std::string::npos);
      EXPECT_NE(m.RowText(16).find("Original directory file has been restored."), std::string::npos);
      EXPECT_NE(m.RowText(17).find("Press a key or button to continue..."), std::string::npos);
      m.Type(" ");
    });
    RunUpdate();
    EXPECT_TRUE(faults->fired);
    EXPECT_EQ(File(), original);
    EXPECT_EQ(ModeOf(dir.File("PHONES.DIR")), 0600u);
    EXPECT_FALSE(dir.Exists("PHONES.$$$"));
    EXPECT_EQ(Selected(), c.selectedAfter);
    EXPECT_EQ(Store().DeletedCount, storedBefore + 1);
    EXPECT_EQ(Store().DeletedEntries[Store().DeletedCount], Numbered(3)[1]);
    sim.Files().SetHostCalls(nullptr);
    Load();  // the main menu reloads the unchanged file
    EXPECT_EQ(p->dir.RecordCount, 4);
  }
}

// Faults the rewrite gets past: a folder that cannot be synced after the
// rename (the new file is in place, and the user is told the change may not
// have reached the disk), and a file system without hard links (base.BAK is
// a copy).
TEST_F(UpdateTest, RewriteCompletesDespite) {
  struct {
    const char* what;
    FaultyCalls::Kind kind;
    int failOn;
    int error;
    bool reported;
  } cases[] = {
      {"a failing sync of the folder after the rename", FaultyCalls::Kind::Fsync, 2, EIO, true},
      {"no hard links", FaultyCalls::Kind::Link, 1, EPERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.Files().SetHostCalls(nullptr);
    dir.Write("PHONES.BAK", "");
    Start(Numbered(2));
    sim.Files().SetHostCalls(std::make_shared<FaultyCalls>(c.kind, c.failOn, c.error));
    Selected() = 1;
    ThenDelete();
    if (c.reported) ThenMessage("Entry deleted, but the directory's folder could not be synced");
    RunUpdate();
    EXPECT_EQ(File(), FileOf({Numbered(2)[1]}));
    EXPECT_EQ(dir.Read("PHONES.BAK"), FileOf(Numbered(2)));
    EXPECT_FALSE(dir.Exists("PHONES.$$$"));
    EXPECT_EQ(Selected(), -1);
  }
}

}  // namespace
