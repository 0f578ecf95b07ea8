// The main menu: the item it highlights, the dispatch of each item, the
// directory list and the selected-number panel, search and repeat, the reload
// rules, and the same flows with the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "platform/sim/sim_modem.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"
#include "tx66/mainmenu/mainmenu.h"
#include "tx66/panel/panel.h"

namespace {

constexpr int16_t Enter = key::Enter, Esc = key::Esc, Down = key::Down, End = key::End;

// Ends a run of the main menu where the test has seen enough.
struct Stop {};

struct Entry {
  std::string name, phone, note;
};

// Menu items are drawn with the window colours (15 on 1), the highlighted one
// reversed; the directory list with the menu-bar colours (1 on 7).
constexpr int MenuHighlight = 0x71;
constexpr int ListHighlight = 0x17;

class MainMenuTest : public SimTest {
 protected:
  MainMenuTest() {
    sim.clock.Set(5, 19, 1991, 9, 0, 0);
    FillMenuItems(p->start);
  }

  // DEMO.DIR with the entries, loaded as start-up leaves it.
  void Load(const std::vector<Entry>& entries, int sortType = 0) {
    std::string bytes = NewDirectoryHeader().Encode();
    for (const Entry& e : entries) {
      DirectoryRecord r;
      r.SetField(1, e.name);
      r.SetField(5, e.phone);
      r.SetField(6, e.note);
      bytes += r.Encode();
    }
    dir.Write("DEMO.DIR", bytes);
    p->Configuration.SortType = static_cast<int16_t>(sortType);
    p->start.DirectoryName = "DEMO";
    int16_t error = 0;
    LoadDirectory(*p, error);
    ASSERT_EQ(error, 0);
  }
  void LoadThree() { Load({{"Ann", "A555-1234", "friend"}, {"Bob", "555-2222", ""}, {"Cy", "", "plumber"}}); }

  // A modem on COM1 that answers everything with OK.
  SimModem& WithModem() {
    auto modem = std::make_unique<SimModem>(sim.clock);
    SimModem& m = *modem;
    m.Open("COM1:1200");
    sim.serial = std::move(modem);
    p->modem.ComPort = 1;
    return m;
  }

  // The menu item highlighted on the screen, 0 when the menu is not shown.
  int HighlightedItem(SimMachine& m) const {
    for (int k = 1; k <= 13; ++k) {
      const std::string& text = p->start.MenuItems[k];
      if (m.Attr(9 + k, 2) == MenuHighlight && m.Text(9 + k, 2, static_cast<int>(text.size())) == text) return k;
    }
    return 0;
  }
  // The directory-list line highlighted on the screen (rows 11 to 20), or "-".
  static std::string HighlightedLine(SimMachine& m) {
    for (int row = 11; row <= 20; ++row) {
      if (m.Attr(row, 2) != ListHighlight) continue;
      std::string line;
      for (int col = 2; col <= 80 && m.Attr(row, col) == ListHighlight; ++col) line += m.Text(row, col, 1);
      return TrimRight(line);
    }
    return "-";
  }

  // A step in the main menu: item `highlighted` (0: any) is highlighted; then
  // item k is chosen with the cursor keys.
  void ThenChoose(int k, int highlighted = 0) {
    sim.Then([this, k, highlighted](SimMachine& m) {
      const int now = HighlightedItem(m);
      ASSERT_NE(now, 0) << m.ScreenDump();
      if (highlighted != 0) {
        EXPECT_EQ(now, highlighted) << m.ScreenDump();
      }
      for (int i = 0; i < (k - now + 13) % 13; ++i) m.Key(Down);
      m.Key(Enter);
    });
  }
  // A step in the directory list: `line` is highlighted; then the keys.
  void ThenList(const std::string& line, std::vector<int16_t> keys) {
    sim.Then([line, keys](SimMachine& m) {
      EXPECT_EQ(HighlightedLine(m), line) << m.ScreenDump();
      for (int16_t k : keys) m.Key(k);
    });
  }
  // A step in the main menu: item `highlighted` is highlighted; then the keys.
  void ThenMenuKeys(int highlighted, std::vector<int16_t> keys) {
    sim.Then([this, highlighted, keys](SimMachine& m) {
      EXPECT_EQ(HighlightedItem(m), highlighted) << m.ScreenDump();
      for (int16_t k : keys) m.Key(k);
    });
  }
  // A step that sees the text, then types.
  void ThenTypeAt(const std::string& text, const std::string& typed) {
    sim.Then([text, typed](SimMachine& m) {
      EXPECT_NE(m.FindRow(text), 0) << text << "\n" << m.ScreenDump();
      m.Type(typed);
    });
  }
  // A step that sees the text (a message that waits) and ends the wait.
  void ThenMessage(const std::string& text) {
    sim.Then([text](SimMachine& m) {
      EXPECT_NE(m.FindRow(text), 0) << text << "\n" << m.ScreenDump();
      m.Key(Esc);
    });
  }
  void ThenNoModem() { ThenMessage("No modem connected..Program can be used as a phone directory only"); }
  void ThenStop(int highlighted = 0) {
    sim.Then([this, highlighted](SimMachine& m) {
      if (highlighted != 0) {
        EXPECT_EQ(HighlightedItem(m), highlighted) << m.ScreenDump();
      }
      throw Stop{};
    });
  }
  void Run() {
    EXPECT_THROW(MainMenu(*p), Stop) << sim.ScreenDump();
    EXPECT_TRUE(sim.ScriptDone());
  }
  SelectionState& s() { return p->sel; }
};

TEST_F(MainMenuTest, TheHighlightedItem) {
  struct {
    const char* name;
    bool modem;
    int16_t selected;
    bool entries;
    int16_t menuChoice;
    int highlighted;
  } cases[] = {
      {"modem, nothing selected", true, 0, true, 0, 3},
      {"modem, an entry selected", true, 2, true, 0, 1},
      {"modem, a keyboard number", true, -1, true, 0, 1},
      {"no modem, an entry selected", false, 2, true, 0, 3},
      {"no modem, nothing selected", false, 0, true, 0, 3},
      {"empty directory", true, 0, false, 0, 6},
      {"quit stays", true, 2, true, 13, 13},
      {"quit stays without a modem", false, 0, true, 13, 13},
      {"empty directory wins over quit", true, 0, false, 13, 6},
      {"another choice is recomputed", true, 2, true, 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p = std::make_unique<Program>(sim);
    FillMenuItems(p->start);
    if (c.entries) LoadThree();
    else Load({});
    if (c.modem) WithModem();
    s().SelectedEntry = c.selected;
    s().MenuChoice = c.menuChoice;
    if (!c.modem) ThenNoModem();
    ThenStop(c.highlighted);
    Run();
  }
}

TEST_F(MainMenuTest, TheMainScreen) {
  LoadThree();
  WithModem();
  p->Configuration.ToneDialing = 1;
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(m.Text(3, 3, 13), "May. 19, 1991");
    EXPECT_EQ(m.Attr(3, 3), 0x70);
    EXPECT_EQ(m.Text(8, 2, 32), "        Select a Function       ");
    EXPECT_NE(m.RowText(25).find("Make selection using cursor keys & press ENTER or use mouse"), std::string::npos);
    for (int k = 1; k <= 13; ++k) EXPECT_EQ(TrimRight(m.Text(9 + k, 2, 32)), p->start.MenuItems[k]);
    EXPECT_EQ(p->modem.DialCommand, "ATDT");
    throw Stop{};
  });
  Run();
}

// A modem port that another program has: the directory-only notice says so.
TEST_F(MainMenuTest, APortInUseIsNamedInTheNoModemNotice) {
  LoadThree();
  p->modem.PortInUse = true;
  ThenMessage("Modem port in use by another program..Phone directory only");
  ThenStop();
  Run();
}

// The flow of a user without a modem: select an entry, see it in the panel,
// go back to the menu and quit.
TEST_F(MainMenuTest, SelectingAnEntryShowsItInThePanel) {
  LoadThree();
  p->Configuration.PrefixTable[1] = "9,";
  ThenNoModem();
  ThenChoose(3, 3);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Make selection.  ESC or right button for Main Menu"), std::string::npos);
    EXPECT_EQ(m.Text(9, 2, 31), "        DIRECTORY = DEMO       ") << m.ScreenDump();
    EXPECT_EQ(TrimRight(m.Text(11, 2, 31)), "Ann");
    EXPECT_EQ(TrimRight(m.Text(13, 2, 31)), "Cy");
    EXPECT_EQ(HighlightedLine(m), "Ann");
    m.Key(Enter);
  });
  sim.Then([this](SimMachine& m) {
    // The panel, and the list again with the next entry highlighted.
    EXPECT_NE(m.RowText(10).find("[ S E L E C T E D    N U M B E R ]"), std::string::npos) << m.ScreenDump();
    EXPECT_EQ(TrimRight(m.Text(12, 40, 39)), "Name:  Ann");
    EXPECT_EQ(TrimRight(m.Text(13, 40, 39)), "Addr:");
    EXPECT_EQ(TrimRight(m.Text(16, 40, 39)), "Phone: 9,555-1234");
    EXPECT_EQ(TrimRight(m.Text(17, 40, 39)), "Note:  friend");
    EXPECT_EQ(m.Attr(12, 47), (p->colours.WindowBack & 7) * 16 + p->colours.HighlightFore);
    EXPECT_EQ(HighlightedLine(m), "Bob");
    m.Key(Esc);
  });
  // Without a modem "DIAL SELECTED NUMBER" is not highlighted.
  ThenNoModem();
  ThenChoose(13, 3);
  EXPECT_THROW(MainMenu(*p), ProgramExit);
  EXPECT_EQ(s().SelectedEntry, 1);
  EXPECT_EQ(s().SelectedPhone, "9,555-1234");
  EXPECT_EQ(TrimRight(p->dir.DirectoryEntries[1].Phone), "A555-1234");  // the entry keeps its letter
  EXPECT_EQ(s().ListPosition, 0);
}

TEST_F(MainMenuTest, ChoosingTheLastEntryHighlightsTheFirst) {
  LoadThree();
  WithModem();
  ThenChoose(3, 3);
  ThenList("Ann", {End, Enter});
  ThenList("Ann", {Down, Enter});
  ThenList("Cy", {Esc});
  ThenStop(1);  // an entry is selected and there is a modem
  Run();
  EXPECT_EQ(s().SelectedEntry, 2);
  EXPECT_EQ(s().SelectedName, "Bob");
}

TEST_F(MainMenuTest, SortedByNoteTheListShowsNotesAndSelectsTheirEntry) {
  Load({{"Ann", "1", "zoo keeper"}, {"Bob", "2", "baker"}, {"Cy", "3", ""}}, 6);
  WithModem();
  ThenChoose(3);
  ThenList("", {Down, Enter});  // the empty note sorts first; "baker" is chosen
  ThenList("zoo keeper", {Esc});
  ThenStop();
  Run();
  EXPECT_EQ(s().SelectedEntry, 2);
  EXPECT_EQ(s().SelectedName, "Bob");
}

TEST_F(MainMenuTest, EscapeHangsUpAndHighlightsQuitUntilAnotherChoice) {
  LoadThree();
  SimModem& modem = WithModem();
  s().SelectedEntry = 1;
  ThenMenuKeys(1, {Esc});
  ThenMenuKeys(13, {Esc});
  ThenChoose(2, 13);  // HANGUP
  ThenStop(1);
  Run();
  int hangUps = 0;
  for (const auto& line : modem.Lines()) hangUps += line == "ATH0";
  EXPECT_EQ(hangUps, 3);
}

// Items whose functions draw their own screens: the step after the choice
// sees that the menu has gone.
TEST_F(MainMenuTest, EachItemReachesItsFunction) {
  struct {
    const char* name;
    int item;
    int16_t selected;
  } cases[] = {
      {"dial", 1, 2},          {"update", 6, 0},    {"number from keyboard", 7, 0}, {"prefixes", 8, 0},
      {"log this call", 9, 3}, {"setup", 11, 0},    {"utilities", 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p = std::make_unique<Program>(sim);
    FillMenuItems(p->start);
    LoadThree();
    WithModem();
    s().SelectedEntry = c.selected;
    ThenChoose(c.item);
    sim.Then([this](SimMachine& m) {
      EXPECT_EQ(HighlightedItem(m), 0) << m.ScreenDump();
      throw Stop{};
    });
    Run();
  }
}

// Items the main menu carries out itself, or that need a modem or a selection.
TEST_F(MainMenuTest, ItemsWithoutAModemOrASelection) {
  struct {
    const char* name;
    int item;
    int16_t selected;
    const char* message;  // a message window in between, or none
    int16_t selectedAfter;
  } cases[] = {
      // No modem: nothing is dialled, the menu comes back (through A).
      {"dial without a modem", 1, 2, nullptr, 2},
      // No modem: no number is asked for; the selected number becomes a
      // keyboard number.
      {"number from keyboard without a modem", 7, 2, nullptr, -1},
      {"number from keyboard, nothing selected", 7, 0, nullptr, 0},
      {"log without a selection", 9, 0, "No number has been selected yet", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p = std::make_unique<Program>(sim);
    FillMenuItems(p->start);
    LoadThree();
    s().SelectedEntry = c.selected;
    if (c.selected > 0) ShowSelected(*p, -1);
    else s().SelectedPhone.clear();
    ThenNoModem();
    ThenChoose(c.item);
    if (c.message) ThenMessage(c.message);
    ThenNoModem();
    ThenStop(3);
    Run();
    EXPECT_EQ(s().SelectedEntry, c.selectedAfter);
  }
}

TEST_F(MainMenuTest, HangUpShowsTheMenuAgainAtOnce) {
  LoadThree();
  SimModem& modem = WithModem();
  ThenChoose(2, 3);
  ThenStop(3);
  Run();
  ASSERT_FALSE(modem.Lines().empty());
  EXPECT_EQ(modem.Lines().back(), "ATH0");
}

TEST_F(MainMenuTest, DialWithoutASelectionShowsTheList) {
  LoadThree();
  WithModem();
  ThenChoose(1, 3);
  ThenList("Ann", {Down, Down, Enter});
  ThenList("Ann", {Esc});
  ThenStop(1);
  Run();
  EXPECT_EQ(s().SelectedEntry, 3);
}

TEST_F(MainMenuTest, AKeyboardNumberIsShownUnderItsOwnName) {
  LoadThree();
  p->Configuration.PrefixTable[1] = "9,";
  s().SelectedEntry = 1;
  ShowSelected(*p, -1);
  ThenNoModem();
  ThenChoose(7);
  ThenNoModem();
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(TrimRight(m.Text(12, 40, 39)), "Name:  Number from Keyboard") << m.ScreenDump();
    EXPECT_EQ(TrimRight(m.Text(13, 40, 39)), "Addr:");
    EXPECT_EQ(TrimRight(m.Text(16, 40, 39)), "Phone: 9,555-1234");
    EXPECT_EQ(TrimRight(m.Text(17, 40, 39)), "Note:");
    throw Stop{};
  });
  Run();
  EXPECT_EQ(s().SelectedEntry, -1);
}

TEST_F(MainMenuTest, SearchAndRepeat) {
  Load({{"Smith", "1", ""}, {"Jones", "2", "smithy"}, {"Brown", "3", ""}}, 1);
  WithModem();
  ThenChoose(4, 3);
  ThenTypeAt("Search for:", "smi\r");
  ThenChoose(5, 1);  // the first hit is selected
  ThenChoose(5, 1);
  ThenMessage("\"smi\" NOT FOUND");
  ThenChoose(5, 1);
  ThenMessage("\"smi\" NOT FOUND");
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(s().SelectedEntry, 2);
    EXPECT_EQ(TrimRight(m.Text(12, 40, 39)), "Name:  Jones");
    m.Key(Esc);
  });
  // A new search starts from the first entry again.
  ThenChoose(4, 13);
  ThenTypeAt("Search for:", "SMI\r");
  ThenStop(1);
  Run();
  EXPECT_EQ(s().SelectedEntry, 1);
  EXPECT_EQ(s().SearchHit, 1);
}

// The hit survives a load; a repeat in a smaller directory finds nothing and
// selects nothing that is not an entry.
TEST_F(MainMenuTest, AHitFromALargerDirectoryIsNoSelection) {
  LoadThree();
  WithModem();
  s().SearchText = "Ann";
  s().SearchHit = 50;
  ThenChoose(5, 3);
  ThenMessage("\"Ann\" NOT FOUND");
  ThenStop(3);
  Run();
  EXPECT_EQ(s().SelectedEntry, 0);
  EXPECT_EQ(s().SearchHit, 50);
}

TEST_F(MainMenuTest, GetNewDirectoryLoadsTheChosenFile) {
  LoadThree();
  WithModem();
  dir.Write("OTHER.DIR", NewDirectoryHeader().Encode());
  s().SelectedEntry = 1;
  ThenChoose(10, 1);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow(" DEMO.DIR"), 0) << m.ScreenDump();
    EXPECT_NE(m.FindRow(" OTHER.DIR"), 0);
    m.Key(Down);
    m.Key(Enter);
  });
  ThenStop(6);  // no entries
  Run();
  EXPECT_EQ(p->start.DirectoryName, "OTHER");
  EXPECT_EQ(p->dir.RecordCount, 1);
  EXPECT_EQ(s().SelectedEntry, 0);
}

// The same flow with the mouse: a click on the highlighted item chooses it,
// a click on another item highlights it, the right button leaves the list.
TEST_F(MainMenuTest, TheMouseChoosesAndLeaves) {
  LoadThree();
  WithModem();
  sim.SetMouse(true);
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(HighlightedItem(m), 3);
    m.Click(12, 5);  // SELECT A NUMBER
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(HighlightedLine(m), "Ann") << m.ScreenDump();
    m.Click(12, 5);  // Bob
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(HighlightedLine(m), "Bob");
    m.Click(12, 5);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(HighlightedLine(m), "Cy");
    m.Click(12, 5, MouseDriver::Right);
  });
  ThenStop(1);
  Run();
  EXPECT_EQ(s().SelectedEntry, 2);
}

TEST_F(MainMenuTest, AnEmptyDirectoryHasNoList) {
  Load({});
  WithModem();
  ThenChoose(3, 6);
  ThenStop(6);
  Run();
  EXPECT_EQ(s().SelectedEntry, 0);
}

// After a deletion from the update menu the main menu reloads the rewritten
// file and the selection is gone.
TEST_F(MainMenuTest, ReloadsAfterADeletion) {
  LoadThree();
  p->modem.ComPort = 1;
  p->sel.SelectedEntry = 2;
  sim.ThenType("U\r");  // UPDATE THE DIRECTORY
  sim.ThenType("D\r");  // Delete selected entry
  sim.ThenType("\r");   // DELETE
  sim.Then([&](SimMachine& m) {
    EXPECT_EQ(p->dir.RecordCount, 3);
    EXPECT_EQ(p->sel.SelectedEntry, 0);
    EXPECT_EQ(m.FindRow("S E L E C T E D"), 0) << m.ScreenDump();
    throw Stop{};
  });
  EXPECT_THROW(MainMenu(*p), Stop);
  EXPECT_EQ(TrimRight(p->dir.DirectoryEntries[2].Name), "Cy");
}

}  // namespace
