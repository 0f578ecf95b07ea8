// Start-up: the command-line words, the options, the directory
// and configuration paths, the tables, the version screen, the whole start-up
// on the simulated machine, the drive-not-ready dialog and Quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"
#include "tx66/shutdown/shutdown.h"
#include "tx66/startup/startup.h"
#include "tx66/toolkit/screen.h"

namespace {

class StartupTest : public SimTest {
 protected:
  StartupState& s() { return p->start; }
  // The command line as start-up reads it into CommandWords.
  void CommandLine(const std::string& line) { COMLINE(line, s().CommandWordCount, s().CommandWords, 4); }
};

// Ends a run of the program at the step where the test has looked.
struct Stop {};

TEST(Comline, SplitsUpperCasesAndStopsAtTheLimit) {
  struct {
    std::string line;
    int max;
    std::vector<std::string> words;
  } cases[] = {
      {"", 4, {}},
      {"   \t ", 4, {}},
      {"demo", 4, {"DEMO"}},
      {"  home\t/size:300   c:\\phones\\x ", 4, {"HOME", "/SIZE:300", "C:\\PHONES\\X"}},
      {"a b c d e f", 4, {"A", "B", "C", "D"}},
      {"a b c", 2, {"A", "B"}},
      {"\xe4x", 4, {"\xe4X"}},  // only a to z change case
  };
  for (const auto& c : cases) {
    std::array<std::string, 5> words{"stale", "stale", "stale", "stale", "stale"};
    int16_t count = -1;
    COMLINE(c.line, count, words, c.max);
    ASSERT_EQ(count, static_cast<int16_t>(c.words.size())) << c.line;
    for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words[i + 1], c.words[i]) << c.line;
    for (int i = count + 1; i <= c.max; ++i) EXPECT_EQ(words[i], "") << c.line;
  }
}

TEST_F(StartupTest, SizeAndMonochromeOptions) {
  struct {
    std::string line;
    int16_t sizeLimit;
    int16_t colour;
  } cases[] = {
      {"", 501, -1},
      {"HOME", 501, -1},
      {"/SIZE:300", 301, -1},
      {"/size:300", 301, -1},
      {"/SIZE:1", 2, -1},
      {"/SIZE:0", 501, -1},
      {"/SIZE:-5", 501, -1},
      {"/SIZE:", 501, -1},
      {"/SIZE:ABC", 501, -1},
      {"/SIZE:300 /SIZE:50", 51, -1},  // a later word overrides
      {"/B", 501, 0},
      {"home /b", 501, 0},
      // One word: monochrome, and the number read from the 7th character on.
      {"/B/SIZE:300", 501, 0},
      {"X/SIZE:300", 501, -1},
      {"/SIZE:299.5", 300, -1},  // 300.5 rounds to the even 300
      {"/SIZE:300.5", 302, -1},
      {"/SIZE:32766", 32767, -1},
      // Results that do not fit 16 bits count as too small.
      {"/SIZE:32767", 501, -1},
      {"/SIZE:40000", 501, -1},
      {"/SIZE:99999999999999999999999", 501, -1},
      {"/SIZE:-99999999999999999999999", 501, -1},
  };
  for (const auto& c : cases) {
    s().ColourDisplay = -1;
    CommandLine(c.line);
    ReadOptions(s());
    EXPECT_EQ(s().SizeLimit, c.sizeLimit) << c.line;
    EXPECT_EQ(s().ColourDisplay, c.colour) << c.line;
  }
}

TEST_F(StartupTest, DirectoryAndConfigurationPaths) {
  struct {
    std::string line, dial, teloxcfg;
    std::string path, name, config;
  } cases[] = {
      {"", "", "", "", "", ""},
      {"", "", "C:\\CFG", "", "", "C:\\CFG\\"},
      {"", "", "C:\\CFG\\", "", "", "C:\\CFG\\"},
      // A path on the command line is the configuration directory too.
      {"C:\\PHONES\\HOME", "", "D:\\CFG", "C:\\PHONES\\", "HOME", "C:\\PHONES\\"},
      {"home", "", "D:\\CFG", "", "HOME", "D:\\CFG\\"},
      // DIAL gives the file but not the configuration directory.
      {"", "C:\\PHONE.DIR", "", "C:\\", "PHONE", ""},
      {"", "C:\\PHONE.DIR", "C:\\CFG", "C:\\", "PHONE", "C:\\CFG\\"},
      {"/B", "c:\\phone.dir", "", "C:\\", "PHONE", ""},
      // Only the first word that is no option is looked at; DIAL is not.
      {"/B HOME WORK", "C:\\OTHER", "", "", "HOME", ""},
      {"/SIZE:300 C:\\OLD.V2\\LIST", "", "", "C:\\", "OLD", "C:\\"},
      {"A:LIST", "", "", "A:", "LIST", "A:\\"},
      // Host paths: a trailing "/" is already a separator.
      {"", "", "/home/ann/cfg/", "", "", "/home/ann/cfg/"},
      {"", "", "/home/ann/cfg", "", "", "/home/ann/cfg\\"},
      {"", "/home/ann/.phones/home", "", "/home/ann/.phones/", "HOME", ""},
  };
  for (const auto& c : cases) {
    s().DirectoryPath.clear();
    s().DirectoryName.clear();
    s().ConfigPath.clear();
    sim.host.env = {{"DIAL", c.dial}, {"TELOXCFG", c.teloxcfg}};
    CommandLine(c.line);
    FindDirectoryAndConfigPath(*p);
    EXPECT_EQ(s().DirectoryPath, c.path) << c.line << " | " << c.dial;
    EXPECT_EQ(s().DirectoryName, c.name) << c.line << " | " << c.dial;
    EXPECT_EQ(s().ConfigPath, c.config) << c.line << " | " << c.teloxcfg;
  }
}

TEST_F(StartupTest, TablesShrinkInStepsOfHundredWhileTooLarge) {
  // The tables start empty (elements 0 and 1) at any size and grow with the
  // entries loaded: the largest size costs no more memory than the default.
  for (int16_t size : {501, 32767}) {
    s().SizeLimit = size;
    CreateTables(*p);
    EXPECT_EQ(s().SizeLimit, size);
    EXPECT_EQ(p->dir.DirectoryEntries.size(), 2u);
    EXPECT_EQ(p->dir.ListLines.size(), 2u);
    EXPECT_EQ(p->dir.SortKeys.size(), 2u);
    EXPECT_LE(p->dir.DirectoryEntries.capacity(), 2u);
    EXPECT_LE(p->dir.SortKeys.capacity(), 2u);
  }

  // Too large for the platform: SizeLimit comes down in steps of 100.
  s().TableLimit = 400;
  s().SizeLimit = 501;
  CreateTables(*p);
  EXPECT_EQ(s().SizeLimit, 301);
  // The general trap is back in force, and nothing is left in ErrorNumber.
  EXPECT_EQ(tk().ErrorNumber, 0);
  EXPECT_TRUE(tk().trap.Catches(53));
  EXPECT_FALSE(tk().trap.Catches(9));

  // Nothing fits at all: a fatal error, not a table of no records.
  s().TableLimit = 2;
  s().SizeLimit = 501;
  try {
    CreateTables(*p);
    FAIL() << "tables were created";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number, 9);
  }
}

TEST_F(StartupTest, VersionScreen) {
  ShowVersionScreen(*p);
  const std::string version = "TELOX Version 6.6a compiled May 19, 1991";
  const std::string row5 = sim.RowText(5);
  EXPECT_EQ(Trim(row5), version);
  const size_t left = row5.find(version);
  const size_t right = 80 - left - version.size();
  EXPECT_LE(left > right ? left - right : right - left, 2u) << row5;
  EXPECT_EQ(Trim(sim.RowText(6)), "Pop-up telephone directory and dialer for Linux");
  for (int row : {1, 4, 7, 25}) EXPECT_EQ(Trim(sim.RowText(row)), "") << row;
}

// The whole start-up, up to the main menu, on a machine without colours.
TEST_F(StartupTest, StartsUpToTheMainMenu) {
  std::string file = NewDirectoryHeader().Encode();
  for (const char* name : {"Carol", "Alice", "Bob"}) {
    DirectoryRecord r;
    r.SetField(1, name);
    file += r.Encode();
  }
  dir.Write("DEMO.DIR", file);
  dir.Write("TELOX.CFG", "0,0,1,1,0,3,0,0,0,0\r\n\"ATE1Q0V1X6\"\r\n");
  sim.host.commandLine = "demo /size:100";
  sim.host.colour = false;
  sim.Video().SetCell(1, 1, 0x1E00);  // yellow on blue before the program starts

  bool looked = false;
  sim.Then([&](SimMachine& m) {
    looked = true;
    // Version screen for two seconds, then the configuration, then the file.
    EXPECT_GE(m.clock.TimeOfDay(), 2.0);
    EXPECT_EQ(s().StartForeground, 14);
    EXPECT_EQ(s().StartBackground, 1);
    EXPECT_EQ(s().ColourDisplay, 0);
    EXPECT_EQ(p->colours.WindowBack, 7);  // the monochrome scheme
    EXPECT_EQ(s().SizeLimit, 101);
    EXPECT_EQ(s().DirectoryName, "DEMO");
    EXPECT_EQ(s().DirectoryPath, "");
    EXPECT_EQ(s().MenuItems[1], "DIAL SELECTED NUMBER");
    EXPECT_EQ(s().MenuItems[13], "QUIT THIS PROGRAM");
    EXPECT_EQ(s().MenuTitle, " Select a Function");
    EXPECT_EQ(p->Configuration.DemonDelay, 3);
    EXPECT_EQ(p->dir.RecordCount, 4);
    EXPECT_EQ(TrimRight(p->dir.DirectoryEntries[1].Name), "Carol");
    EXPECT_TRUE(tk().InsertMode);
    throw Stop{};
  });
  EXPECT_THROW(RunProgram(*p), Stop) << sim.ScreenDump();
  EXPECT_TRUE(looked);
}

TEST_F(StartupTest, QuitLeavesTheStartColoursAndAClearScreen) {
  struct {
    int16_t fore, back;
    uint8_t attribute;
  } cases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {7, 9, 0x97}};  // 9: the blink bit of the start cell
  for (const auto& c : cases) {
    FastPrint(tk(), "something", 1, 1, 0x70);
    s().StartForeground = c.fore;
    s().StartBackground = c.back;
    EXPECT_THROW(Quit(*p), ProgramExit);
    for (int row : {1, 12, 25}) EXPECT_EQ(Trim(sim.RowText(row)), "") << row;
    EXPECT_EQ(sim.Attr(1, 1), c.attribute);
    EXPECT_EQ(sim.Attr(25, 80), c.attribute);
  }
}

class DriveNotReadyTest : public StartupTest {
 protected:
  void SetUp() override { s().DirectoryPath = "A:\\"; }
  // Checks that the dialog is on the screen, then presses the keys.
  void ThenDialog(std::vector<int16_t> keys) {
    sim.Then([this, keys](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find("Drive A:\\ not ready"), std::string::npos) << m.ScreenDump();
      EXPECT_NE(m.FindRow("SELECT"), 0) << m.ScreenDump();
      EXPECT_NE(m.FindRow("Try again"), 0) << m.ScreenDump();
      EXPECT_NE(m.FindRow("Quit"), 0) << m.ScreenDump();
      notes.push_back(m.speaker.notes.size());
      for (int16_t k : keys) m.Key(k);
    });
  }
  std::vector<size_t> notes;  // tones sounded so far, each time the dialog is seen
};

TEST_F(DriveNotReadyTest, EscapeShowsItAgainAndTryAgainRestarts) {
  ThenDialog({27});
  ThenDialog({13});
  EXPECT_THROW(DriveNotReadyDialog(*p), RestartProgram);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_GT(notes[0], 0u);  // the alert tones, each time
  EXPECT_GT(notes[1], notes[0]);
}

TEST_F(DriveNotReadyTest, QuitEndsWithTheStartColours) {
  s().StartForeground = 7;
  s().StartBackground = 0;
  ThenDialog({key::Down, key::Enter});
  EXPECT_THROW(DriveNotReadyDialog(*p), ProgramExit);
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(Trim(sim.RowText(25)), "");
  EXPECT_EQ(sim.Attr(12, 40), 0x07);
}

}  // namespace
