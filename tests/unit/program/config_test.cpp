// The settings file TELOX.CFG on the simulated machine (reading, corrections,
// messages, writing and its failures) and the colour set-up.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "support/failing_calls.h"
#include "support/fixture.h"
#include "tx66/program/configuration.h"

namespace {

std::string DefaultFile(const std::string& modemInit) {
  std::string file = "0,0,1,0,0,0,0,3825,0,0\r\n\"" + modemInit + "\"\r\n";
  for (int i = 0; i < 19; ++i) file += "\"\"\r\n";
  return file;
}

// Runs f on the machine, which is to show the message in a window for 4 seconds.
template <typename F>
void ExpectMessage(SimMachine& sim, const std::string& message, F f) {
  int row = 0;
  std::string screen;
  sim.Then([&](SimMachine& s) {
    row = s.FindRow(message);
    screen = s.ScreenDump();
  });
  sim.ThenPass(10);
  const int64_t before = sim.clock.ticks;
  f();
  EXPECT_NEAR(sim.clock.ticks - before, 4 * 18.2, 3) << message;
  EXPECT_NE(row, 0) << message << "\n" << screen;
}

class ConfigTest : public SimTest {
 protected:
  ConfigurationRecord& c() { return p->Configuration; }
};

// Host writes that fail as on a full disk.
class FullDisk : public HostFileCalls {
 public:
  ssize_t Write(int, const void*, size_t) override {
    errno = ENOSPC;
    return -1;
  }
};

TEST_F(ConfigTest, MissingFileOrPathShowsWhyAndKeepsDefaults) {
  struct {
    std::string directory;
    std::string message;
  } cases[] = {
      {"", "No configuration file found on path"},
      {"C:\\", "No configuration file found on path C:\\"},
      {"C:\\NOPE\\", "C:\\NOPE\\ is a bad path for configuration file."},
      {"Q:\\", "Error trying to read configuration file"},
  };
  for (const auto& cs : cases) {
    SimMachine machine;
    machine.Files().SetDriveMap("C=" + dir.path());
    machine.Files().SetCurrentDirectory(dir.path());
    Program program(machine);
    ExpectMessage(machine, cs.message, [&] { ReadConfiguration(program, cs.directory); });
    // Nothing read and nothing corrected: the start values stay.
    EXPECT_EQ(program.Configuration.SoundOn, 1);
    EXPECT_EQ(program.Configuration.PackedColours, 0);
    EXPECT_EQ(program.Configuration.ModemInit, "");
  }
}

TEST_F(ConfigTest, ReadsSettingsAndCorrectsThem) {
  dir.Write("TELOX.CFG", "1,1,0,1,-1,30,1,0,0,0\r\n\"ATZ\"\r\n\"Ann\"\r\n\"1 High St\"\r\n\"\"\r\n\"Town\"\r\n"
                         "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"9,\"\r\n\"1-800-\"\r\n");
  ReadConfiguration(*p, "");  // no message: it would wait for the script
  EXPECT_EQ(c().UseMono, 1);
  EXPECT_EQ(c().ScreenBlanking, 1);
  EXPECT_EQ(c().SoundOn, 0);
  EXPECT_EQ(c().ToneDialing, 1);
  EXPECT_EQ(c().UpperCaseLabels, -1);
  EXPECT_EQ(c().DemonDelay, 30);
  EXPECT_EQ(c().SortType, 1);
  EXPECT_EQ(c().PackedColours, 3825);
  EXPECT_EQ(c().ModemInit, "ATZ");
  EXPECT_EQ(c().ReturnAddress[1], "Ann");
  EXPECT_EQ(c().ReturnAddress[2], "1 High St");
  EXPECT_EQ(c().ReturnAddress[4], "Town");
  EXPECT_EQ(c().PrefixTable[1], "9,");
  EXPECT_EQ(c().PrefixTable[2], "1-800-");
  EXPECT_EQ(c().PrefixTable[3], "");  // the file ended early
  EXPECT_FALSE(sim.Files().IsOpen(3));
}

TEST_F(ConfigTest, OddLayoutAndEarlyEnd) {
  // One integer per line, LF only, a final Ctrl-Z, and a file name in other
  // letter case; DemonDelay -5 becomes 20.
  dir.Write("telox.cfg", "0\n0\n-1\n-1\n0\n-5\n2\n756\n0\n0\n\"AT&F\"\n\x1a");
  c().ReturnAddress[1] = "kept";
  ReadConfiguration(*p, "C:\\");
  EXPECT_EQ(c().SoundOn, 1);
  EXPECT_EQ(c().ToneDialing, 1);
  EXPECT_EQ(c().DemonDelay, 20);
  EXPECT_EQ(c().SortType, 2);
  EXPECT_EQ(c().PackedColours, 756);
  EXPECT_EQ(c().ModemInit, "AT&F");
  EXPECT_EQ(c().ReturnAddress[1], "kept");
}

TEST_F(ConfigTest, SavingAfterStartWritesTheDefaultFile) {
  SetColours(*p);  // start-up replaces PackedColours 0 before any save
  c().ModemInit = "ATE1Q0V1X6";
  WriteConfiguration(*p, "TELOX.CFG", ConfigurationRecord{});
  EXPECT_EQ(p->tk.ErrorNumber, 0);
  EXPECT_EQ(dir.Read("TELOX.CFG"), DefaultFile("ATE1Q0V1X6"));
}

TEST_F(ConfigTest, WrittenSettingsReadBack) {
  c() = ConfigurationRecord{1, 1, 0, 1, -1, 999, 6, 756, "ATDT", {}, {}};
  for (int i = 1; i <= 4; ++i) c().ReturnAddress[i] = "line, " + std::to_string(i);
  for (int i = 1; i <= 10; ++i) c().PrefixTable[i] = std::string(1, static_cast<char>('@' + i)) + ",9";
  WriteConfiguration(*p, "C:\\TELOX.CFG", ConfigurationRecord{});
  const ConfigurationRecord written = c();

  p = std::make_unique<Program>(sim);
  ReadConfiguration(*p, "C:\\");
  EXPECT_EQ(c().UseMono, written.UseMono);
  EXPECT_EQ(c().UpperCaseLabels, -1);
  EXPECT_EQ(c().DemonDelay, 999);
  EXPECT_EQ(c().SortType, 6);
  EXPECT_EQ(c().PackedColours, 756);
  EXPECT_EQ(c().ModemInit, "ATDT");
  EXPECT_EQ(c().ReturnAddress, written.ReturnAddress);
  EXPECT_EQ(c().PrefixTable, written.PrefixTable);
}

TEST_F(ConfigTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  dir.Write("TELOX.CFG", DefaultFile("OLD"));
  const ConfigurationRecord before = c();
  c().ModemInit = "NEW";
  sim.Files().SetHostCalls(std::make_shared<FullDisk>());
  ExpectMessage(sim, "Disk full - configuration not saved in C:\\TELOX.CFG",
                [&] { WriteConfiguration(*p, "C:\\TELOX.CFG", before); });
  EXPECT_NE(p->tk.ErrorNumber, 0);
  EXPECT_EQ(dir.Read("TELOX.CFG"), DefaultFile("OLD"));
  EXPECT_EQ(c().ModemInit, "NEW");  // the settings in memory stay
}

// The save of TELOX.CFG with each file call failing in turn (the 1st, 2nd ...
// call of each kind until the save runs through): the file is the old one or
// the new one, and the user is told whenever it is the old.
TEST_F(ConfigTest, EveryFailingCallLeavesTheOldFileOrTheNew) {
  // "Disk full - configuration not saved in ...", "Unable to write
  // configuration file ...", or the warning "Configuration saved, but ...".
  const std::string message = "onfiguration";
  for (FailingCalls::Kind kind : FailingCalls::AllKinds) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(FailingCalls::Name(kind)) + " #" + std::to_string(n));
      dir.Write("TELOX.CFG", DefaultFile("OLD"));
      SetColours(*p);
      c().ModemInit = "OLD";
      const ConfigurationRecord before = c();
      c().ModemInit = "NEW";
      auto calls = std::make_shared<FailingCalls>(kind, n, kind == FailingCalls::Kind::Write ? ENOSPC : EIO);
      sim.Files().SetHostCalls(calls);
      // A save that shows nothing leaves the steps for the next run.
      static bool told;
      told = false;
      if (sim.ScriptDone()) {
        sim.Then([message](SimMachine& m) {
          told = m.FindRow(message) != 0;
          m.Type("\x1b");
        });
      }
      WriteConfiguration(*p, "C:\\TELOX.CFG", before);
      sim.Files().SetHostCalls(nullptr);
      const std::string onDisk = dir.Read("TELOX.CFG");
      EXPECT_TRUE(onDisk == DefaultFile("OLD") || onDisk == DefaultFile("NEW"));
      if (onDisk != DefaultFile("NEW")) {
        EXPECT_TRUE(told);
      }
      int files = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
      EXPECT_EQ(files, 1);  // no temporary file left
      if (!calls->fired) {
        EXPECT_EQ(onDisk, DefaultFile("NEW"));
        break;
      }
      ASSERT_LT(n, 50);
      p = std::make_unique<Program>(sim);
    }
  }
}

// Two programs that read the same file at their start and each save a change
// of their own: both changes stand, and a setting neither changed keeps the
// value a third hand gave it in the file meanwhile.
TEST_F(ConfigTest, TwoProgramsSavingKeepBothChanges) {
  dir.Write("TELOX.CFG", DefaultFile("ATZ"));
  auto second = std::make_unique<Program>(sim);
  for (Program* program : {p.get(), second.get()}) ReadConfiguration(*program, "C:\\");

  const ConfigurationRecord firstBefore = c();
  c().SoundOn = 0;
  WriteConfiguration(*p, "C:\\TELOX.CFG", firstBefore);

  std::string edited = dir.Read("TELOX.CFG");
  edited.replace(edited.find("\"ATZ\""), 5, "\"AT&F\"");  // changed by hand meanwhile
  dir.Write("TELOX.CFG", edited);

  const ConfigurationRecord secondBefore = second->Configuration;
  second->Configuration.PackedColours = 756;
  second->Configuration.PrefixTable[3] = "9,";
  WriteConfiguration(*second, "C:\\TELOX.CFG", secondBefore);

  std::string expected = "0,0,0,0,0,0,0,756,0,0\r\n\"AT&F\"\r\n";
  for (int i = 0; i < 19; ++i) expected += i == 11 ? "\"9,\"\r\n" : "\"\"\r\n";
  EXPECT_EQ(dir.Read("TELOX.CFG"), expected);
  EXPECT_EQ(second->Configuration.SoundOn, 1);  // the memory of each program is its own
}

// A TELOX.CFG that is a symbolic link: its target is written, the link stays.
TEST_F(ConfigTest, SavingThroughALinkKeepsTheLink) {
  std::filesystem::create_directory(dir.File("settings"));
  dir.Write("settings/telox.cfg", DefaultFile("OLD"));
  std::filesystem::create_symlink("settings/telox.cfg", dir.File("TELOX.CFG"));
  SetColours(*p);
  const ConfigurationRecord before = c();
  c().ModemInit = "NEW";
  WriteConfiguration(*p, "C:\\TELOX.CFG", before);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("TELOX.CFG")));
  EXPECT_EQ(dir.Read("settings/telox.cfg"), DefaultFile("NEW"));
}

// A huge file is read only as far as the settings need: its 21 lines give the
// settings, and what follows is neither read nor kept.
TEST_F(ConfigTest, HugeFileIsReadOnlyAsFarAsTheSettings) {
  class CountingReads : public HostFileCalls {
   public:
    ssize_t Read(int fd, void* data, size_t size) override {
      const ssize_t n = HostFileCalls::Read(fd, data, size);
      if (n > 0) bytes += n;
      return n;
    }
    size_t bytes = 0;
  };
  dir.Write("TELOX.CFG", DefaultFile("ATZ") + std::string(8 << 20, 'x'));
  auto counting = std::make_shared<CountingReads>();
  sim.Files().SetHostCalls(counting);
  ReadConfiguration(*p, "C:\\");
  EXPECT_EQ(c().ModemInit, "ATZ");
  EXPECT_EQ(c().PackedColours, 3825);
  EXPECT_LE(counting->bytes, 64u * 1024);
}

TEST_F(ConfigTest, WriteToAMissingDirectorySaysSo) {
  ExpectMessage(sim, "Unable to open configuration file C:\\NOPE\\TELOX.CFG",
                [&] { WriteConfiguration(*p, "C:\\NOPE\\TELOX.CFG", ConfigurationRecord{}); });
  EXPECT_FALSE(dir.Exists("NOPE"));
}

TEST_F(ConfigTest, SetColoursSchemes) {
  struct Case {
    int16_t packed, useMono, colourDisplay;
    int16_t windowFore, windowBack, highlightFore;
    bool mono;
  } cases[] = {
      {0, 0, -1, 15, 1, 14, false},
      {3825, 0, -1, 15, 1, 14, false},
      {756, 0, -1, 15, 4, 2, false},
      {756, 1, -1, 0, 7, 0, true},
      {756, 0, 0, 0, 7, 0, true},  // "/B": no colour display
  };
  for (const Case& cs : cases) {
    c().PackedColours = cs.packed;
    c().UseMono = cs.useMono;
    p->start.ColourDisplay = cs.colourDisplay;
    SetColours(*p);
    const ColourVariables& v = p->colours;
    EXPECT_EQ(c().PackedColours, cs.packed == 0 ? 3825 : cs.packed);
    EXPECT_EQ(v.WindowFore, cs.windowFore) << cs.packed;
    EXPECT_EQ(v.WindowBack, cs.windowBack) << cs.packed;
    EXPECT_EQ(v.HighlightFore, cs.highlightFore) << cs.packed;
    const int16_t colourFixed[] = {7, 1, 7, 3, 3, 6, 140, 0, 3, 30};
    const int16_t monoFixed[] = {7, 0, 7, 7, 0, 7, 128, 15, 0, 16};
    const int16_t* fixed = cs.mono ? monoFixed : colourFixed;
    const int16_t got[] = {v.QuestionBack, v.MenuBarFore, v.MenuBarBack, v.ScreenBack, v.PanelBack,
                           v.SearchBack,   v.MessageFore, v.EditFore,    v.EditBack,   v.BlinkFore};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], fixed[i]) << cs.packed << " #" << i;
  }
}

}  // namespace
