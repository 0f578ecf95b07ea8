// The prefix editor on the simulated machine: QUIT and CANCEL put every prefix
// back, ESC in the field puts back the one edited, SAVE writes TELOX.CFG with
// the rest of the settings unchanged, the field is 22 columns wide, the double
// quote is refused, and the main menu's panel shows a number expanded with
// the new prefix at once.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "formats/directory_record.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/program/configuration.h"
#include "tx66/directory/directory_file.h"
#include "tx66/mainmenu/mainmenu.h"
#include "tx66/modem/prefix_editor.h"

namespace {

constexpr char Esc = key::Esc;
constexpr int16_t Up = key::Up, Down = key::Down;
struct Stop {};

// TELOX.CFG as the program writes it, with the ten prefixes given.
std::string ConfigFile(const std::array<std::string, 10>& prefixes) {
  std::string f = "0,0,1,1,0,3,2,3825,0,0\r\n\"ATE1Q0V1X6\"\r\n\"Ann Archer\"\r\n\"1 Main St\"\r\n\"Springfield\"\r\n\"\"\r\n";
  for (int i = 0; i < 5; ++i) f += "\"\"\r\n";
  for (const std::string& prefix : prefixes) f += "\"" + prefix + "\"\r\n";
  return f;
}

const std::array<std::string, 10> Prefixes = {"9,", "1-800-", "*70,", "0044", "", "", "", "", "", ""};

class PrefixEditorTest : public SimTest {
 protected:
  void SetUp() override {
    dir.Write("TELOX.CFG", ConfigFile(Prefixes));
    ReadConfiguration(*p, "");
    ASSERT_EQ(Table()[2], "1-800-");
  }
  std::array<std::string, 11>& Table() { return p->Configuration.PrefixTable; }
  // The prefixes as the table held them when the test began.
  std::array<std::string, 11> Original() const {
    std::array<std::string, 11> t{};
    for (int k = 1; k <= 10; ++k) t[k] = Prefixes[k - 1];
    return t;
  }
  // Moves the list's highlight down to prefix k and opens it.
  void ThenOpen(int k) {
    sim.Then([k](SimMachine& m) {
      for (int i = 1; i < k; ++i) m.Key(Down);
      m.Type("\r");
    });
  }
  void Run() {
    EditPrefixes(*p, "TELOX.CFG");
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
};

TEST_F(PrefixEditorTest, ListScreen) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Select a prefix to edit, ESC when done"), std::string::npos) << m.ScreenDump();
    EXPECT_NE(m.RowText(9).find("       PREFIXES       "), std::string::npos);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(m.Text(10 + k, 27, 2), std::string(1, static_cast<char>('A' + k - 1)) + ":");
    EXPECT_EQ(m.Text(12, 30, 6), "1-800-");
    m.Type(std::string(1, Esc));
  });
  sim.Then([](SimMachine& m) {
    // ESC in the list leads straight to the bar, on row 24.
    EXPECT_NE(m.RowText(24).find(" SAVE CANCEL EDIT QUIT "), std::string::npos) << m.ScreenDump();
    m.Type("Q\r");
  });
  Run();
}

TEST_F(PrefixEditorTest, QuitAfterEditingCLeavesEveryPrefix) {
  ThenOpen(3);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("EDIT SELECTED PREFIX - ESC CANCELS EDITING"), std::string::npos);
    m.Type("77\r");
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Table()[3], "77*70,");  // in effect in memory at once
    m.Type("Q\r");
  });
  Run();
  EXPECT_EQ(Table(), Original());
  EXPECT_EQ(dir.Read("TELOX.CFG"), ConfigFile(Prefixes));
}

TEST_F(PrefixEditorTest, SaveWritesTheNewPrefixesAndKeepsTheOtherSettings) {
  ThenOpen(2);
  sim.ThenType("X\r");
  sim.ThenType("E\r");  // EDIT: back to the list for another prefix
  ThenOpen(5);
  sim.ThenType("8,\r");
  sim.ThenType("S\r");
  Run();
  std::array<std::string, 10> saved = Prefixes;
  saved[1] = "X1-800-";
  saved[4] = "8,";
  EXPECT_EQ(dir.Read("TELOX.CFG"), ConfigFile(saved));
  EXPECT_EQ(Table()[2], "X1-800-");
}

TEST_F(PrefixEditorTest, EscAndCancelPutBackThePrefixes) {
  ThenOpen(1);
  sim.ThenType("Z\r");
  sim.ThenType("E\r");
  ThenOpen(2);
  sim.ThenType(std::string("Y") + Esc);  // only B goes back
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Table()[1], "Z9,");
    EXPECT_EQ(Table()[2], "1-800-");
    m.Type(std::string(1, Esc));
  });
  sim.ThenType("C\r");  // CANCEL: every change since the editor was entered
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Table(), Original());
    m.Type(std::string(1, Esc) + "Q\r");
  });
  Run();
  EXPECT_EQ(Table(), Original());
}

TEST_F(PrefixEditorTest, FieldIs22ColumnsWide) {
  sim.Then([](SimMachine& m) {
    m.Key(Up);  // from A round to J
    m.Type("\r" + std::string(25, 'x') + "\r");
  });
  sim.ThenType("S\r");
  Run();
  EXPECT_EQ(Table()[10].size(), 22u);
}

TEST_F(PrefixEditorTest, DoubleQuoteIsRefused) {
  ThenOpen(1);
  sim.Then([](SimMachine& m) {
    m.speaker.notes.clear();
    m.Type("Q\"R");
  });
  sim.Then([](SimMachine& m) {
    // The quote was refused as it was typed, with the error tones.
    EXPECT_EQ(m.Text(11, 30, 5), "QR9, ") << m.ScreenDump();
    ASSERT_EQ(m.speaker.notes.size(), 3u);
    EXPECT_EQ(m.speaker.notes[0].frequency, 1000);
    EXPECT_NE(m.RowText(25).find("EDIT SELECTED PREFIX"), std::string::npos);
    m.Type("\r");
  });
  sim.ThenType("\r");  // SAVE
  Run();
  EXPECT_EQ(Table()[1], "QR9,");
  std::array<std::string, 10> saved = Prefixes;
  saved[0] = "QR9,";
  EXPECT_EQ(dir.Read("TELOX.CFG"), ConfigFile(saved));
}

// From the main menu: the selected number shows expanded with the new prefix
// as soon as the editor returns.
TEST_F(PrefixEditorTest, PanelShowsTheNewPrefixAtOnce) {
  DirectoryRecord r;
  r.SetField(1, "Alice");
  r.SetField(5, "A555-0101");
  dir.Write("PHONES.DIR", NewDirectoryHeader().Encode() + r.Encode());
  FillMenuItems(p->start);
  CreateTables(*p);
  p->start.DirectoryName = "PHONES";
  int16_t error = 0;
  LoadDirectory(*p, error);
  ASSERT_EQ(error, 0);
  p->modem.ComPort = 1;
  p->sel.SelectedEntry = 1;

  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(16).find("Phone: 9,555-0101"), std::string::npos) << m.ScreenDump();
    m.Type("E\r");  // EDIT PREFIXES
  });
  sim.ThenType("\r1\r");  // A becomes 19,
  sim.ThenType("\r");     // SAVE
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(16).find("Phone: 19,555-0101"), std::string::npos) << m.ScreenDump();
    throw Stop{};
  });
  EXPECT_THROW(MainMenu(*p), Stop);
  EXPECT_EQ(p->dir.DirectoryEntries[1].Phone.View().substr(0, 9), "A555-0101");  // the entry keeps its letter
}

}  // namespace
