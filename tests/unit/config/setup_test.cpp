// The program-setup menu on the simulated machine: the values beside the
// items, ESC in the list, the switches (also from values edited by hand),
// the modem-string and demon-delay editors, the sort choice, SAVE AND EXIT
// with the file byte for byte, the modem reset and the re-sort it brings, a
// failed save, EXIT (NO SAVE), and the information screen.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/setup_fixture.h"
#include "formats/text.h"
#include "platform/sim/sim_modem.h"
#include "tx66/directory/search_sort.h"

namespace {

constexpr char Esc = key::Esc;
const std::string EscKey(1, Esc);
// The list's item colours and its highlight bar with the colour defaults
// (bright white on blue).
constexpr int ItemAttr = 0x1F, HighlightAttr = 0x71;
constexpr int EditAttr = 0x30;  // black on cyan

// The item whose list row is drawn in other colours than the eleven others
// (the highlight bar), 0 when there is no such item.
int HighlightedItem(const SimMachine& m) {
  std::map<int, int> rowsOf;  // attribute -> rows drawn in it
  for (int item = 1; item <= 12; ++item) ++rowsOf[m.Attr(9 + item, 15)];
  for (int item = 1; item <= 12; ++item)
    if (rowsOf.size() == 2 && rowsOf[m.Attr(9 + item, 15)] == 1) return item;
  return 0;
}

// The text of a value row from column 31 to the window's frame.
std::string Value(const SimMachine& m, int row) { return TrimRight(m.Text(row, 31, 37)); }

TEST_F(SetupTest, TheWindowShowsEverySettingBesideItsItem) {
  const std::string longModem = "ATE1Q0V1X6S7=45S0=0L1M1&C1&D2W1 AND ON PAST THE FRAME";
  struct {
    std::string line1, modemInit;
    int valueAttr;
    std::vector<std::pair<int, std::string>> values;  // row, text
  } cases[] = {
      {DefaultLine1,
       "ATZ",
       0x1F,  // bright white on the window's blue
       {{10, "ON"},
        {11, "ON"},
        {12, "OFF"},
        {13, "PULSE"},
        {14, "ATZ"},
        {15, "Print Mailing Labels as Entered"},
        {16, "0   Demon dialing turned OFF"},
        {17, "Dialing directory not sorted"},
        {18, ""},
        {19, ""},
        {20, ""},
        {21, "ENTER ADDRESS FOR ENVELOPES"}}},
      {"1,1,0,1,-1,30,5,3825,0,0",
       longModem,
       0x7F,  // monochrome: on white
       {{10, "OFF"},
        {11, "OFF"},
        {12, "ON"},
        {13, "TONE"},
        {14, longModem.substr(0, 37)},
        {15, "USE UPPER CASE FOR MAILING LABELS"},
        {16, "30  Seconds delay before re-dialing"},
        {17, "Sort by phone number"}}},
      {"0,0,1,0,0,999,2,3825,0,0", "", 0x1F, {{16, "999 Seconds delay before re-dialing"}, {17, "Sort by address line 1"}}},
      {"0,0,1,0,0,0,6,3825,0,0", "", 0x1F, {{17, "Sort by note"}}},
      {"0,0,1,0,0,0,9,3825,0,0", "", 0x1F, {{17, ""}}},  // a hand-edited sort type shows nothing
  };
  for (const auto& cs : cases) {
    Start(cs.line1, cs.modemInit);
    sim.Then([&](SimMachine& m) {
      EXPECT_NE(m.RowText(9).find("[    PROGRAM SETUP]"), std::string::npos) << m.ScreenDump();
      EXPECT_EQ(m.Text(8, 14, 17), "\xB3    SELECT     \xB3");
      EXPECT_EQ(m.Text(10, 15, 15), "COLOR          ");
      EXPECT_EQ(m.Text(21, 15, 15), "RETURN ADDRESS ");
      EXPECT_NE(m.RowText(25).find("Highlight your selection & press ENTER or click on selection with mouse"),
                std::string::npos);
      for (const auto& [row, text] : cs.values) EXPECT_EQ(Value(m, row), text) << cs.line1 << " row " << row;
      EXPECT_EQ(m.Attr(14, 31), cs.valueAttr);
      EXPECT_EQ(m.Text(14, 68, 1), "\xB3");  // the frame stays whole
      EXPECT_EQ(HighlightedItem(m), ColourItem);
      m.Type(EscKey);
    });
    sim.ThenType("\r");
    Run();
  }
}

TEST_F(SetupTest, EscInTheListOffersExitNoSaveAndEnterThenLeavesWithoutSaving) {
  const std::string before = dir.Read("TELOX.CFG");
  ThenChoose(ColourItem, SoundItem);
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(HighlightedItem(m), SoundItem) << m.ScreenDump();
    m.Type(EscKey);
  });
  sim.Then([](SimMachine& m) {
    // Not left: the menu is back with EXIT (NO SAVE) highlighted.
    EXPECT_EQ(HighlightedItem(m), ExitNoSaveItem) << m.ScreenDump();
    EXPECT_EQ(m.Attr(19, 15), HighlightAttr);
    EXPECT_EQ(m.Attr(11, 15), ItemAttr);
    m.Type("\r");
  });
  Run();
  EXPECT_EQ(c().SoundOn, 1);
  EXPECT_EQ(dir.Read("TELOX.CFG"), before);
}

TEST_F(SetupTest, SoundOffIsKeptOnlyBySaveAndExit) {
  struct {
    SetupItem leaveBy;
    int16_t soundOn;
    std::string line1;
  } cases[] = {
      {ExitNoSaveItem, 1, DefaultLine1},
      {SaveItem, 0, "0,0,0,0,0,0,0,3825,0,0"},
  };
  for (const auto& cs : cases) {
    Start(DefaultLine1);
    ThenChoose(ColourItem, SoundItem);
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(Value(m, 11), "OFF") << m.ScreenDump();
      m.Key(key::Down);
      m.Key(key::Up);
      m.Type("\r");  // and on again
    });
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(Value(m, 11), "ON");
      m.Type("\r");  // off
    });
    ThenChoose(SoundItem, cs.leaveBy);
    Run();
    EXPECT_EQ(c().SoundOn, cs.soundOn) << cs.leaveBy;
    EXPECT_EQ(dir.Read("TELOX.CFG"), SetupConfigFile(cs.line1)) << cs.leaveBy;
  }
}

// A switch turned on stores 1 (LABEL FORMAT -1), and any value but 0 turns
// it off, also one a hand-edited file holds.
TEST_F(SetupTest, SwitchesAlwaysSwitch) {
  struct {
    SetupItem item;
    std::string before, after;
  } cases[] = {
      {SoundItem, "0,0,0,0,0,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {SoundItem, "0,0,2,0,0,0,0,3825,0,0", "0,0,0,0,0,0,0,3825,0,0"},
      {BlankingItem, "0,0,1,0,0,0,0,3825,0,0", "0,1,1,0,0,0,0,3825,0,0"},
      {BlankingItem, "0,2,1,0,0,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {BlankingItem, "0,-1,1,0,0,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {DialTypeItem, "0,0,1,0,0,0,0,3825,0,0", "0,0,1,1,0,0,0,3825,0,0"},
      {DialTypeItem, "0,0,1,1,0,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {LabelItem, "0,0,1,0,0,0,0,3825,0,0", "0,0,1,0,-1,0,0,3825,0,0"},
      {LabelItem, "0,0,1,0,-1,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {LabelItem, "0,0,1,0,1,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
      {LabelItem, "0,0,1,0,-2,0,0,3825,0,0", "0,0,1,0,0,0,0,3825,0,0"},
  };
  for (const auto& cs : cases) {
    Start(cs.before);
    ThenChoose(ColourItem, cs.item);
    ThenChoose(cs.item, SaveItem);
    Run();
    EXPECT_EQ(Line1(), cs.after + "\r\n") << cs.item << " from " << cs.before;
  }
}

TEST_F(SetupTest, ModemEditorEscGivesTheDefaultAndTheStringIsStoredInCapitals) {
  ThenChoose(ColourItem, ModemItem);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Edit modem init. string.  ESC for default, ENTER when done"), std::string::npos)
        << m.ScreenDump();
    EXPECT_EQ(m.Text(14, 31, 4), "ATZ ");
    EXPECT_EQ(m.Attr(14, 31), EditAttr);
    EXPECT_EQ(m.Attr(14, 67), EditAttr);  // 37 columns, up to the frame
    m.Key(key::End);
    m.Type(EscKey);
  });
  size_t notes = 0;
  sim.Then([&notes](SimMachine& m) {
    // Still in the editor, the default in the field, the cursor at its start.
    EXPECT_EQ(m.Text(14, 31, 11), "ATE1Q0V1X6 ") << m.ScreenDump();
    EXPECT_EQ(m.Video().GetCursor().col, 31);
    EXPECT_EQ(m.Video().GetCursor().row, 14);
    notes = m.speaker.notes.size();
    m.Type("at&f\"");  // the double quote is refused with the error tones
  });
  sim.Then([&notes](SimMachine& m) {
    EXPECT_EQ(m.Text(14, 31, 15), "at&fATE1Q0V1X6 ") << m.ScreenDump();
    EXPECT_EQ(m.speaker.notes.size(), notes + 3);
    m.Type("\r");
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(Value(m, 14), "AT&FATE1Q0V1X6") << m.ScreenDump();
    EXPECT_EQ(HighlightedItem(m), ModemItem);
    m.Type(EscKey);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(c().ModemInit, "AT&FATE1Q0V1X6");
    m.Type("\r");  // EXIT (NO SAVE)
  });
  Run();
  EXPECT_EQ(c().ModemInit, "ATZ");  // put back
}

// A string longer than the field is shown cut and kept whole until the user
// edits it.
TEST_F(SetupTest, AModemStringLongerThanItsFieldIsCutOnlyWhenEdited) {
  const std::string longModem = "ATE1Q0V1X6S7=45S0=0L1M1&C1&D2W1 AND ON PAST THE FRAME";
  Start(DefaultLine1, longModem);
  ThenChoose(ColourItem, ModemItem);
  sim.ThenType("\r");  // through the editor unchanged
  sim.Then([&](SimMachine& m) {
    EXPECT_EQ(c().ModemInit, longModem);
    m.Type("\r");  // the editor again
  });
  sim.ThenType("X\r");
  sim.Then([&](SimMachine& m) {
    EXPECT_EQ(c().ModemInit, "XATE1Q0V1X6S7=45S0=0L1M1&C1&D2W1 AND");
    m.Type(EscKey);
  });
  sim.ThenType("\r");
  Run();
}

TEST_F(SetupTest, DemonDelayIsTheNumberTheTextBeginsWith) {
  struct {
    std::string typed;
    int16_t delay;
    std::string shown;
  } cases[] = {
      {"7x", 7, "7   Seconds delay before re-dialing"},
      {"0", 0, "0   Demon dialing turned OFF"},
      {"", 0, "0   Demon dialing turned OFF"},
      {"abc", 0, "0   Demon dialing turned OFF"},
      {"-5", 0, "0   Demon dialing turned OFF"},
      {"120", 120, "120 Seconds delay before re-dialing"},
  };
  for (const auto& cs : cases) {
    Start("0,0,1,0,0,30,0,3825,0,0");
    ThenChoose(ColourItem, DelayItem);
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find("Enter re-dial delay in seconds for demon dialing or 0 to de-select"),
                std::string::npos)
          << m.ScreenDump();
      EXPECT_EQ(m.Text(16, 31, 3), "30 ");
      EXPECT_EQ(m.Attr(16, 33), EditAttr);  // three columns
      EXPECT_EQ(m.Attr(16, 34), ItemAttr);
      m.Type(EscKey);
    });
    sim.Then([&](SimMachine& m) {
      EXPECT_EQ(m.Text(16, 31, 3), "0  ") << m.ScreenDump();
      m.Key(key::Del);
      m.Type(cs.typed + "\r");
    });
    sim.Then([&](SimMachine& m) {
      EXPECT_EQ(Value(m, 16), cs.shown) << cs.typed;
      EXPECT_EQ(c().DemonDelay, cs.delay) << cs.typed;
      m.Type(EscKey);
    });
    sim.ThenType("\r");
    Run();
  }
}

class SortChoiceTest : public SetupTest {
 protected:
  // Three entries in file order, shown unsorted.
  void SetUp() override {
    SetupTest::SetUp();
    auto& d = p->dir;
    d.DirectoryEntries.assign(p->start.SizeLimit + 2, DirectoryRecord{});
    d.SortKeys.assign(p->start.SizeLimit + 1, SortKey{});
    const std::vector<std::string> names = {"smith", "Adams", "Baker"};
    d.RecordCount = static_cast<int16_t>(names.size() + 1);
    for (size_t i = 0; i < names.size(); ++i) d.DirectoryEntries[i + 1].SetField(1, names[i]);
    RebuildSortKeys(*p);
    ASSERT_EQ(Lines(), (std::vector<std::string>{"smith", "Adams", "Baker"}));
  }
  std::vector<std::string> Lines() const {
    return {p->dir.ListLines.begin() + 1, p->dir.ListLines.begin() + p->dir.RecordCount};
  }
  // Picks NAME in the sort choice, which shows the present order checked.
  void ThenSortByName() {
    ThenChoose(ColourItem, SortItem);
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find("Sort the directory by what information"), std::string::npos) << m.ScreenDump();
      EXPECT_NE(m.RowText(11).find("SELECT SORTING OPTION"), std::string::npos);
      EXPECT_EQ(m.Text(13, 31, 13), "NO SORTING \xFB ");
      EXPECT_EQ(m.Text(14, 31, 5), "NAME ");
      m.Key(key::Down);
      m.Type("\r");
    });
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(Value(m, 17), "Sort by name") << m.ScreenDump();
      EXPECT_EQ(HighlightedItem(m), SortItem);
      m.Type("\r");  // the choice again: NAME is checked now, and ESC keeps it
    });
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(m.Text(13, 31, 13), "NO SORTING   ") << m.ScreenDump();
      EXPECT_EQ(m.Text(14, 31, 7), "NAME \xFB ");
      m.Type(EscKey);
    });
  }
};

TEST_F(SortChoiceTest, ExitNoSaveNeitherSortsNorWrites) {
  const std::string before = dir.Read("TELOX.CFG");
  ThenSortByName();
  ThenChoose(SortItem, ExitNoSaveItem);
  Run();
  EXPECT_EQ(c().SortType, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"smith", "Adams", "Baker"}));
  EXPECT_EQ(dir.Read("TELOX.CFG"), before);
}

TEST_F(SortChoiceTest, SaveAndExitSortsTheListAndWritesTheFile) {
  ThenSortByName();
  ThenChoose(SortItem, SaveItem);
  Run();
  EXPECT_EQ(c().SortType, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Adams", "Baker", "smith"}));
  EXPECT_EQ(Line1(), "0,0,1,0,0,0,1,3825,0,0\r\n");
}

// A modem that notes the time of every write.
class TimedModem : public SimModem {
 public:
  explicit TimedModem(Clock& clock) : SimModem(clock), clock_(clock) {}
  int Write(const std::string& bytes) override {
    times.push_back(clock_.TimeOfDay());
    return SimModem::Write(bytes);
  }
  std::vector<double> times;

 private:
  Clock& clock_;
};

TEST_F(SetupTest, SaveSendsAChangedModemStringToTheModemInUse) {
  struct {
    const char* name;
    bool change;
    int16_t comPort;
    std::vector<std::string> writes;
  } cases[] = {
      {"changed, port in use", true, 1, {"ATZ\r", "ATE1Q0V1X6\r"}},
      {"opened in the editor, left unchanged", false, 1, {}},
      {"changed, no modem", true, 0, {}},
  };
  for (const auto& cs : cases) {
    auto owned = std::make_unique<TimedModem>(sim.clock);
    TimedModem& modem = *owned;
    sim.serial = std::move(owned);
    ASSERT_EQ(modem.Open("COM1:1200 ,,,,OP6000"), 0);
    p->modem.ComPort = cs.comPort;
    Start(DefaultLine1, "ATZ");
    modem.Inject("\r\nRING\r\n");
    ThenChoose(ColourItem, ModemItem);
    if (cs.change) sim.ThenType(EscKey);
    sim.ThenType("\r");
    ThenChoose(ModemItem, SaveItem);
    Run();
    EXPECT_EQ(modem.Writes(), cs.writes) << cs.name;
    EXPECT_EQ(dir.Read("TELOX.CFG"), SetupConfigFile(DefaultLine1, cs.change ? "ATE1Q0V1X6" : "ATZ")) << cs.name;
    if (!cs.writes.empty()) {
      EXPECT_GE(modem.times[1] - modem.times[0], 2.0) << cs.name;
      EXPECT_EQ(modem.Read().find("RING"), std::string::npos) << cs.name;  // drained first
    }
  }
}

TEST_F(SetupTest, AFailedSaveSaysSoAndTheSettingsStayInForce) {
  ThenChoose(ColourItem, SoundItem);
  ThenChoose(SoundItem, SaveItem);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow("Unable to open configuration file C:\\NOPE\\TELOX.CFG"), 0) << m.ScreenDump();
    m.Type(EscKey);  // the message goes
  });
  Run("C:\\NOPE\\TELOX.CFG");
  EXPECT_EQ(c().SoundOn, 0);
  EXPECT_EQ(dir.Read("TELOX.CFG"), SetupConfigFile(DefaultLine1));
  EXPECT_FALSE(dir.Exists("NOPE"));
}

TEST_F(SetupTest, ProgramInfoShowsTheHelpUntilEsc) {
  struct {
    std::string line1;
    int attr;  // of the text window
  } cases[] = {
      {DefaultLine1, 0x3F},               // the colours the empty screen leaves
      {"1,0,1,0,0,0,0,3825,0,0", 0x70},  // monochrome: black on white
  };
  for (const auto& cs : cases) {
    Start(cs.line1);
    ThenChoose(ColourItem, InfoItem);
    sim.Then([&](SimMachine& m) {
      const std::string version = "TELOX revision 6.6a, a telephone dialing program.";
      EXPECT_EQ(m.Text(5, 40 - static_cast<int>(version.size()) / 2, static_cast<int>(version.size())), version)
          << m.ScreenDump();
      EXPECT_EQ(m.Text(11, 29, 22), "Compiled: May 19, 1991");
      // The commands and places as they work here, one row each.
      const char* usage[] = {
          "  Example: \"tx66 /B /SIZE:nnn HOME\"",
          "    \"/B\" forces monochrome (black and white) screen displays.",
          "    \"/SIZE:nnn\" limits the directory size to nnn records (default is 500).",
          "    \"HOME\" causes the directory file HOME.DIR to be used.",
          "",
          "    \"DIAL=HOME tx66\" will force HOME.DIR to be used.",
          "    \"TELOXCFG=$HOME tx66\" will use $HOME as path for configuration & log files.",
          "    \"COMPORT=2:300 tx66\" forces TELOX to use COM port 2 and 300 baud.",
      };
      for (int i = 0; i < 8; ++i) EXPECT_EQ(TrimRight(m.RowText(13 + i)), usage[i]);
      EXPECT_EQ(TrimRight(m.RowText(21)), "");
      EXPECT_NE(m.RowText(3).find("May. 19, 1991"), std::string::npos);  // the title block stays
      EXPECT_NE(m.RowText(25).find("Press ESC or right button to continue"), std::string::npos);
      EXPECT_EQ(m.Attr(13, 1), cs.attr) << cs.line1;
      EXPECT_EQ(m.Attr(22, 1), cs.attr) << cs.line1;
      m.Type("x\r");  // ignored
    });
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find("Press ESC or right button to continue"), std::string::npos) << m.ScreenDump();
      m.Type(EscKey);
    });
    sim.Then([](SimMachine& m) {
      EXPECT_EQ(HighlightedItem(m), InfoItem) << m.ScreenDump();
      m.Type(EscKey);
    });
    sim.ThenType("\r");
    Run();
  }
}

}  // namespace
