// Choosing a directory file: the picker, the other-options menu, typing a name
// (and creating the file), changing the path, and the drive that is not ready.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/directory/choose.h"

namespace {

constexpr int16_t Enter = key::Enter, Esc = key::Esc, Down = key::Down;

class ChooseTest : public SimTest {
 protected:
  ChooseTest() { sim.clock.Set(5, 19, 1991, 10, 0, 0); }

  // A step: the screen shows `text` (on row 25 when status is set), then the
  // keys are pressed.
  void ThenSee(const std::string& text, std::vector<int16_t> keys, bool status = false) {
    sim.Then([text, keys, status](SimMachine& m) {
      if (status)
        EXPECT_NE(m.RowText(25).find(text), std::string::npos) << text << "\n" << m.ScreenDump();
      else
        EXPECT_NE(m.FindRow(text), 0) << text << "\n" << m.ScreenDump();
      for (int16_t k : keys) m.Key(k);
    });
  }
  void ThenTypeAt(const std::string& text, const std::string& typed) {
    sim.Then([text, typed](SimMachine& m) {
      EXPECT_NE(m.FindRow(text), 0) << text << "\n" << m.ScreenDump();
      m.Type(typed);
    });
  }
  // A status-line message that waits; ESC ends the wait.
  void ThenMessage(const std::string& text) { ThenSee(text, {Esc}, true); }
  // The item is shown highlighted: the reverse of the list's colours, by
  // default those of the window (15 on 1).
  static bool Highlighted(SimMachine& m, const std::string& text, int attribute = 0x71) {
    const int row = m.FindRow(text);
    if (row == 0) return false;
    const int col = static_cast<int>(m.RowText(row).find(text)) + 1;
    return m.Attr(row, col) == attribute;
  }
  // The "New file?" question: 0 on QuestionBack (7), highlighted 7 on 0.
  static constexpr int Question = 0x07;
  void ThenHighlighted(const std::string& text, std::vector<int16_t> keys, int attribute = 0x71) {
    sim.Then([text, keys, attribute](SimMachine& m) {
      EXPECT_TRUE(Highlighted(m, text, attribute)) << text << "\n" << m.ScreenDump();
      for (int16_t k : keys) m.Key(k);
    });
  }
  // A directory file with a header and entries of these names.
  void WriteDirectory(const std::string& file, std::vector<std::string> names) {
    std::string bytes = NewDirectoryHeader().Encode();
    for (const auto& n : names) {
      DirectoryRecord r;
      r.SetField(1, n);
      bytes += r.Encode();
    }
    dir.Write(file, bytes);
  }
  StartupState& s() { return p->start; }
  void Run() {
    DirectoryChoosingLoop(*p);
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
};

TEST_F(ChooseTest, PickingAFileLoadsIt) {
  WriteDirectory("HOME.DIR", {"Ann", "Bob"});
  WriteDirectory("WORK.DIR", {"Carl"});
  dir.Write("BAD.DIR", std::string(194, 'x'));
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Select a Directory..Press ESC for other options"), std::string::npos);
    EXPECT_EQ(m.Text(10, 20, 5), "[ESC]");
    EXPECT_NE(m.RowText(9).find("[OTHER OPTIONS]"), std::string::npos) << m.ScreenDump();
    ASSERT_FALSE(m.speaker.notes.empty());
    EXPECT_EQ(m.speaker.notes.back().frequency, 1760);
    // The list's frame on row 8 from column 37, the file pattern as its title.
    EXPECT_EQ(m.Video().Char(8, 37), 0xd5);
    EXPECT_EQ(m.FindRow("*.DIR"), 9);
    m.Key(Enter);  // BAD.DIR comes first
  });
  ThenMessage("Not a valid directory file");
  ThenSee("HOME.DIR", {Down, Enter});
  Run();
  EXPECT_EQ(s().DirectoryName, "HOME");
  EXPECT_EQ(s().DirectoryPath, "");
  EXPECT_EQ(p->dir.RecordCount, 3);
}

// A picked name with more than one dot is opened as it stands: HOME.OLD.DIR,
// not HOME.DIR.
TEST_F(ChooseTest, PickingANameWithDotsLoadsThatFile) {
  WriteDirectory("HOME.DIR", {"Ann"});
  WriteDirectory("HOME.OLD.DIR", {"Old1", "Old2"});
  ThenSee("HOME.OLD.DIR", {Down, Enter});
  Run();
  EXPECT_EQ(s().DirectoryName, "HOME.OLD");
  EXPECT_EQ(p->dir.RecordCount, 3);
  EXPECT_EQ(p->dir.ListLines[1], "Old1");
}

TEST_F(ChooseTest, NoFilesLeadToTheOptionsAndANewFile) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("No directory files found or bad path"), std::string::npos) << m.ScreenDump();
    ASSERT_GE(m.speaker.notes.size(), 3u);  // the alert tones
    EXPECT_EQ(m.speaker.notes.back().frequency, 500);
    m.Key(Esc);
  });
  ThenSee("Highlight your selection & press ENTER or click on selection with mouse", {}, true);
  sim.Then([](SimMachine& m) {
    EXPECT_TRUE(Highlighted(m, "Enter a new directory name")) << m.ScreenDump();
    for (const char* item : {"Specify drive/path for directory files", "Return to previous menu",
                             "Quit ... return to the system", " SELECT "})
      EXPECT_NE(m.FindRow(item), 0) << item;
    m.Key(Enter);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Enter directory; may include path, I.E., '/home/ann/phones/home'"),
              std::string::npos);
    // An empty path is the current folder, and it is named.
    EXPECT_EQ(TrimRight(m.Text(14, 14, 57)), ("Present path: " + dir.path()).substr(0, 57));
    EXPECT_EQ(m.Text(16, 14, 21), "Directory file name: ");
    m.Type("friends\r");
  });
  // ESC asks again; the second item is highlighted first.
  ThenHighlighted("No...return to previous menu", {Esc}, Question);
  ThenHighlighted("No...return to previous menu", {-72, Enter}, Question);
  ThenMessage("Creating a new file: FRIENDS.DIR");
  Run();
  EXPECT_EQ(s().DirectoryName, "FRIENDS");
  EXPECT_EQ(p->dir.RecordCount, 1);
  const std::string bytes = dir.Read("FRIENDS.DIR");
  ASSERT_EQ(bytes.size(), 194u);
  EXPECT_EQ(bytes, NewDirectoryHeader().Encode());
  EXPECT_EQ(bytes.substr(0, 17), "TELOX60 DIRECTORY");
}

TEST_F(ChooseTest, ATypedPathIsShownAsUnderstood) {
  std::filesystem::create_directory(dir.File("PHONES"));
  std::filesystem::create_directory(dir.File("my.phones"));
  dir.Write("X.DIR", "");  // the picker has something to show
  WriteDirectory("PHONES/FRIENDS.DIR", {"Dora"});
  WriteDirectory("my.phones/friends.dir", {"Dora"});
  struct {
    std::string typed, path;
  } cases[] = {
      {"c:\\phones\\friends.lst", "C:\\PHONES\\"},
      // A host path keeps its case and the dots of its folders.
      {"my.phones/friends.lst", "my.phones/"},
      {"./my.phones/friends", "./my.phones/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s().DirectoryName.clear();
    s().DirectoryPath.clear();
    ThenSee("X.DIR", {Esc});
    ThenSee(" SELECT ", {Enter});
    ThenTypeAt("Directory file name:", c.typed + "\r");
    sim.Then([&c](SimMachine& m) {
      EXPECT_EQ(Trim(m.Text(14, 28, 43)), c.path) << m.ScreenDump();
      EXPECT_EQ(Trim(m.Text(16, 35, 36)), "FRIENDS");
      m.Key(Esc);
    });
    Run();
    EXPECT_EQ(s().DirectoryPath, c.path);
    EXPECT_EQ(s().DirectoryName, "FRIENDS");
    EXPECT_EQ(p->dir.RecordCount, 2);
  }
}

TEST_F(ChooseTest, ANewFileOfALongNameIsNamedBeforeItIsCreated) {
  WriteDirectory("HOME.DIR", {"Ann"});
  ThenSee("HOME.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  ThenTypeAt("Directory file name:", "friendsfx\r");
  ThenSee("Names are cut to 8 characters: the new file would be FRIENDSF.DIR", {}, true);
  ThenHighlighted("No...return to previous menu", {-72, Enter}, Question);
  ThenMessage("Creating a new file: FRIENDSF.DIR");
  Run();
  EXPECT_EQ(s().DirectoryName, "FRIENDSF");
  EXPECT_TRUE(dir.Exists("FRIENDSF.DIR"));
}

TEST_F(ChooseTest, ALongNameIsCutToEightCharacters) {
  WriteDirectory("ABCDEFGH.DIR", {"Eve"});
  ThenSee("ABCDEFGH.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  // ESC empties the field; the name typed after it counts.
  ThenTypeAt("Directory file name:", "junk\x1b" "abcdefghijk\r");
  Run();
  EXPECT_EQ(s().DirectoryName, "ABCDEFGH");
}

TEST_F(ChooseTest, DecliningOrLeavingTheOptionsReturnsToThePicker) {
  WriteDirectory("HOME.DIR", {"Ann"});
  ThenSee("HOME.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  ThenTypeAt("Directory file name:", "newone\r");
  ThenHighlighted("No...return to previous menu", {Enter}, Question);
  // Back in the options with the first item highlighted; ESC highlights
  // "Return to previous menu".
  ThenHighlighted("Enter a new directory name", {Esc});
  ThenHighlighted("Return to previous menu", {Enter});
  ThenSee("HOME.DIR", {Enter});
  Run();
  EXPECT_EQ(s().DirectoryName, "HOME");
  EXPECT_FALSE(dir.Exists("NEWONE.DIR"));
}

TEST_F(ChooseTest, ADeclinedNameIsShownAgainInItsFieldButNotLoaded) {
  WriteDirectory("HOME.DIR", {"Ann"});
  ThenSee("HOME.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  ThenTypeAt("Directory file name:", "newone\r");
  ThenHighlighted("No...return to previous menu", {Enter}, Question);
  ThenHighlighted("Enter a new directory name", {Enter});
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(16, 14, 30), "Directory file name: NEWONE   ") << m.ScreenDump();
    // The cursor stands after the name, so typing continues it.
    EXPECT_EQ(m.Video().GetCursor().col, 41);
    m.Type("2\r");
  });
  ThenSee("Enter directory; may include path", {}, true);  // a name that fits: no word of cutting
  ThenHighlighted("No...return to previous menu", {Enter}, Question);
  ThenHighlighted("Enter a new directory name", {Esc});
  ThenHighlighted("Return to previous menu", {Enter});
  ThenSee("HOME.DIR", {Enter});
  Run();
  EXPECT_EQ(s().DirectoryName, "HOME");
  EXPECT_FALSE(dir.Exists("NEWONE.DIR"));
  EXPECT_FALSE(dir.Exists("NEWONE2.DIR"));
}

TEST_F(ChooseTest, AnEmptyNameShowsThePickerAgain) {
  WriteDirectory("HOME.DIR", {"Ann"});
  ThenSee("HOME.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  ThenTypeAt("Directory file name:", "   \r");
  ThenSee("HOME.DIR", {Enter});
  Run();
  EXPECT_EQ(s().DirectoryName, "HOME");
}

TEST_F(ChooseTest, ANewPathIsSearched) {
  std::filesystem::create_directory(dir.File("PHONES"));
  WriteDirectory("PHONES/OFFICE.DIR", {"Fay"});
  ThenMessage("No directory files found or bad path");
  ThenSee(" SELECT ", {Down, Enter});
  ThenSee("Edit path shown or press ENTER to accept.. Press ESC to clear", {}, true);
  ThenTypeAt("Present path:", "\x1b" "c:\\phones\r");
  ThenSee("C:\\PHONES\\*.DIR", {Enter});
  Run();
  EXPECT_EQ(s().DirectoryPath, "C:\\PHONES\\");
  EXPECT_EQ(s().DirectoryName, "OFFICE");
}

TEST_F(ChooseTest, EditingThePath) {
  // An empty path shows the current folder, as "Enter a new directory name"
  // does; ESC clears the field for a new path.
  struct {
    std::string before, typed, after;
  } cases[] = {
      {"", "\x1b" "a\r", "A:\\"},
      {"", "\x1b" "c:\\phones\r", "C:\\PHONES\\"},
      {"", "\x1b" "  d:\\x\\  \r", "D:\\X\\"},
      {"", "\r", ""},  // the current folder accepted as shown
      {"", "\x1b" "/home/Ann/phones\r", "/home/Ann/phones/"},  // a host path keeps its case
      {"", "\x1b" "phones/\r", "phones/"},
      {"C:\\OLD\\", "\r", "C:\\OLD\\"},
      {"C:\\OLD\\", "\x1b\r", ""},  // ESC, then ENTER: the current directory
  };
  for (const auto& c : cases) {
    std::string path = c.before;
    const std::string shown = c.before.empty() ? dir.path() : c.before;
    sim.Then([&](SimMachine& m) {
      EXPECT_EQ(m.Text(14, 14, 14 + shown.size()), "Present path: " + shown) << m.ScreenDump();
      m.Type(c.typed);
    });
    EditDirectoryPath(*p, path);
    EXPECT_EQ(path, c.after) << c.typed;
  }
}

TEST_F(ChooseTest, QuitInTheOptionsEndsTheProgram) {
  ThenMessage("No directory files found or bad path");
  ThenSee(" SELECT ", {Down, Down, Down, Enter});
  EXPECT_THROW(DirectoryChoosingLoop(*p), ProgramExit);
}

TEST_F(ChooseTest, ADriveThatIsNotReadyRunsTheDialog) {
  // The typed path is on a drive that is not mapped: the file counts as
  // missing, its creation and load fail, and the picker then meets the drive.
  dir.Write("X.DIR", "");
  ThenSee("X.DIR", {Esc});
  ThenSee(" SELECT ", {Enter});
  ThenTypeAt("Directory file name:", "a:\\phones\r");
  sim.Then([](SimMachine& m) {  // how the name was understood, for 2 seconds
    EXPECT_EQ(Trim(m.Text(14, 28, 43)), "A:\\") << m.ScreenDump();
    EXPECT_EQ(Trim(m.Text(16, 35, 36)), "PHONES");
    m.Key(Esc);
  });
  ThenSee("Yes - Create a new directory file", {-72, Enter});
  ThenMessage("Creating a new file: A:\\PHONES.DIR");
  ThenMessage("Requested directory file not found or a bad path A:\\");
  ThenSee("Drive A:\\ not ready", {Enter}, true);
  EXPECT_THROW(DirectoryChoosingLoop(*p), RestartProgram);
  EXPECT_TRUE(sim.ScriptDone());
}

}  // namespace
