// The pop-up list on the simulated machine: placement and its normal forms,
// the keys and their wrap or tones, letter search, the mouse, scroll marks and
// screen blanking.
#include "tx66/toolkit/poplist.h"

#include <cstdio>
#include <vector>

#include "support/toolkit_fixture.h"

namespace {

constexpr int kFg = 15, kBg = 1, kTitleFg = 0, kTitleBg = 7;
constexpr int kItemAttr = 0x1F;       // (1 AND 7) * 16 + 15
constexpr int kHighlightAttr = 0x71;  // (15 AND 7) * 16 + 1
constexpr int kTitleAttr = 0x70;

// A list placed with its upper frame line on row 3 and items from column 10:
// the title is on row 4, the separator on row 5, the items from row 6.
constexpr int kFirstRow = 6;
constexpr int kLeft = 10;

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int k = 1; k <= count; ++k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "ITEM%02d", k);
    items.push_back(buf);
  }
  return items;
}

// A machine of its own for one case of a table.
struct FreshMachine {
  SimMachine sim;
  Toolkit toolkit{sim};
};

class PopListTest : public ToolkitTest {
 protected:
  PopListTest() { settings().SoundOn = 0; }  // the list's tones sound anyway

  struct Call {
    std::vector<std::string> items;
    int rows = 10;
    int selection = 1;
    std::string title = "PICK";
    std::string position = "3:10";
    int shadow = 0;
    int clockRow = 0;
    double blankSeconds = 0;
  };

  // Runs the list until the scenario ends it; answers the selection.
  int Run(Call& c) {
    POPLIST(tk(), c.title, c.rows, static_cast<int>(c.items.size()), c.items, kFg, kBg, kTitleFg, kTitleBg,
            c.position, c.shadow, c.selection, c.clockRow, c.blankSeconds);
    return c.selection;
  }

  std::string ItemText(int row, int width = 6) const {
    std::string s = sim.Text(row, kLeft, width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  // The visible part of a list of rows items placed at 3:10, and the
  // highlighted item: "ITEM11..ITEM20 [ITEM20]".
  std::string State(int rows) const {
    std::string highlighted = "none";
    for (int r = kFirstRow; r < kFirstRow + rows; ++r)
      if (sim.Attr(r, kLeft) == kHighlightAttr) highlighted = ItemText(r);
    return ItemText(kFirstRow) + ".." + ItemText(kFirstRow + rows - 1) + " [" + highlighted + "]";
  }

  // Adds a scenario step that records the state of the list.
  void Record(std::vector<std::string>& seen, int rows) {
    sim.Then([this, &seen, rows](SimMachine&) { seen.push_back(State(rows)); });
  }
};

TEST_F(PopListTest, OpeningDrawsFrameTitleItemsAndWritesBackTheCallersVariables) {
  Call c{.items = {"Apple", "Banana"}, .rows = 5, .selection = 2};
  std::vector<std::string> seen;
  Record(seen, 2);
  sim.ThenKey(-80);  // Down on the last item of a list shown whole wraps to the first
  Record(seen, 2);
  sim.ThenKey(13);
  EXPECT_EQ(Run(c), 1);

  EXPECT_EQ(c.rows, 2);
  EXPECT_EQ(c.title, "");
  EXPECT_EQ(c.position, "03:010");
  EXPECT_EQ(seen, (std::vector<std::string>{"Apple..Banana [Banana]", "Apple..Banana [Apple]"}));
  EXPECT_TRUE(sim.speaker.notes.empty());
  // The frame (style 4) lies round the interior rows 4-7, columns 10-15.
  EXPECT_EQ(sim.Text(3, 9, 8), "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(sim.Text(8, 9, 8), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
  EXPECT_EQ(sim.Text(4, 10, 6), "PICK  ");  // R(0.5) = 0 leading blanks
  EXPECT_EQ(sim.Attr(4, 10), kTitleAttr);
  EXPECT_EQ(sim.Text(5, 10, 6), std::string(6, '\xCD'));
  EXPECT_EQ(sim.Attr(5, 10), kItemAttr);
  EXPECT_EQ(sim.Text(7, 10, 6), "Banana");
  EXPECT_EQ(sim.Attr(7, 15), kItemAttr);
  EXPECT_EQ(sim.Attr(6, 15), kHighlightAttr);
}

TEST_F(PopListTest, PositionsAreReadAndRewrittenInTheirNormalForm) {
  struct Case {
    std::string position;
    std::string rewritten;
    int frameRow, frameCol;  // the upper left frame corner
  };
  // Width 6 (ITEM01) and 2 rows throughout.
  const Case cases[] = {
      {"8:38", "08:038", 8, 37},
      {" 5: ", "05:02", 5, 1},
      {":10", "02:010", 2, 9},
      {"2.5:10.5", "02:010", 2, 9},  // halves go to the even neighbour
      {"-3:0", "02:02", 2, 1},
      {"30:90", "02:037", 2, 36},  // a column past 80 centres the window
      {"12:40", "012:040", 12, 39},
      {"7", "7", 9, 37},  // an unknown quadrant is the centre: top 10, left 38
      {"", "", 9, 37},
      {"1", "1", 5, 17},  // upper left quadrant: centre 7:20, top 6, left 18
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("position \"" + k.position + "\"");
    sim.Video().SetAll({});
    Call c{.items = Numbered(2), .rows = 2, .position = k.position};
    sim.ThenKey(27);
    EXPECT_EQ(Run(c), 0);
    EXPECT_EQ(c.position, k.rewritten);
    EXPECT_EQ(sim.Video().Char(k.frameRow, k.frameCol), 0xD5);
    EXPECT_EQ(sim.Text(k.frameRow + 3, k.frameCol + 1, 6), "ITEM01");
  }
}

TEST_F(PopListTest, KeysAtTheEndsWrapOnlyWhenTheWholeListIsShown) {
  struct Case {
    const char* what;
    int count, rows, selection;
    int16_t key;
    int expected;
    bool tones;
  };
  const Case cases[] = {
      {"Down wraps", 2, 5, 2, -80, 1, false},  {"Up wraps", 2, 5, 1, -72, 2, false},
      {"Down stops", 25, 10, 25, -80, 25, true}, {"Up stops", 25, 10, 1, -72, 1, true},
      {"Home on 1", 25, 10, 1, -71, 1, true},    {"End on last", 25, 10, 25, -79, 25, true},
      {"End", 25, 10, 3, -79, 25, false},        {"Home", 25, 10, 20, -71, 1, false},
      {"F1", 25, 10, 4, -59, 4, true},           {"blank", 25, 10, 4, ' ', 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    sim.speaker.notes.clear();
    Call c{.items = Numbered(k.count), .rows = k.rows, .selection = k.selection};
    sim.ThenKey(k.key);
    sim.ThenKey(13);
    EXPECT_EQ(Run(c), k.expected);
    EXPECT_EQ(sim.speaker.notes.size(), k.tones ? 3u : 0u);
  }
  ASSERT_EQ(sim.speaker.notes.size(), 3u);
  EXPECT_EQ(sim.speaker.notes[1].frequency, 1500);
}

TEST_F(PopListTest, PagingMovesByWholeWindowsAndTurnsIntoHomeAndEndAtTheEnds) {
  struct Case {
    int count, selection;
    std::vector<int16_t> keys;
    std::vector<std::string> states;  // after opening, then after each key
  };
  const Case cases[] = {
      {25,
       10,
       {-81, -81, -81, -80, -80, -80, -80, -73},
       {"ITEM01..ITEM10 [ITEM10]", "ITEM11..ITEM20 [ITEM20]", "ITEM16..ITEM25 [ITEM25]", "ITEM01..ITEM10 [ITEM01]",
        "ITEM01..ITEM10 [ITEM02]", "ITEM01..ITEM10 [ITEM03]", "ITEM01..ITEM10 [ITEM04]", "ITEM01..ITEM10 [ITEM05]",
        "ITEM16..ITEM25 [ITEM25]"}},
      // The window moves back by less than a page: every row is drawn anew.
      {15, 10, {-81, -73}, {"ITEM01..ITEM10 [ITEM10]", "ITEM06..ITEM15 [ITEM15]", "ITEM01..ITEM10 [ITEM05]"}},
      // Down past the window scrolls by one.
      {12, 10, {-80, -80, -72, -72, -72}, {"ITEM01..ITEM10 [ITEM10]", "ITEM02..ITEM11 [ITEM11]",
                                           "ITEM03..ITEM12 [ITEM12]", "ITEM03..ITEM12 [ITEM11]",
                                           "ITEM03..ITEM12 [ITEM10]", "ITEM03..ITEM12 [ITEM09]"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    std::vector<std::string> seen;
    Record(seen, 10);
    for (int16_t key : k.keys) {
      sim.ThenKey(key);
      Record(seen, 10);
    }
    sim.ThenKey(27);
    Call c{.items = Numbered(k.count), .selection = k.selection};
    EXPECT_EQ(Run(c), 0);
    EXPECT_EQ(seen, k.states);
  }
}

TEST_F(PopListTest, InitialSelectionIsCorrectedOrScrolledIntoView) {
  struct Case {
    int selection;
    std::string state;
  };
  const Case cases[] = {
      {30, "ITEM01..ITEM10 [ITEM01]"}, {0, "ITEM01..ITEM10 [ITEM01]"}, {7, "ITEM01..ITEM10 [ITEM07]"},
      {18, "ITEM16..ITEM25 [ITEM18]"}, {12, "ITEM12..ITEM21 [ITEM12]"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.selection);
    std::vector<std::string> seen;
    Record(seen, 10);
    sim.ThenKey(27);
    Call c{.items = Numbered(25), .selection = k.selection};
    Run(c);
    EXPECT_EQ(seen, std::vector<std::string>{k.state});
  }
}

TEST_F(PopListTest, LetterSearchFindsTheNextItemByItsFirstNonBlankCharacter) {
  std::vector<std::string> seen;
  std::vector<size_t> notes;
  auto record = [&] {
    sim.Then([&](SimMachine& m) {
      std::string h = "none";
      for (int r = kFirstRow; r < kFirstRow + 4; ++r)
        if (m.Attr(r, kLeft) == kHighlightAttr) h = ItemText(r, 7);
      seen.push_back(h);
      notes.push_back(m.speaker.notes.size());
    });
  };
  for (const char* typed : {"b", "b", "x", "B", "c", "c", "\t"}) {
    sim.ThenType(typed);
    record();
  }
  sim.ThenKey(13);
  Call c{.items = {"Apple", " banana", "Cherry", "berry"}, .selection = 1};
  EXPECT_EQ(Run(c), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{" banana", "berry", "berry", " banana", "Cherry", "Cherry", "Cherry"}));
  // Tones for x, for the only C item being current already, and for the tab.
  EXPECT_EQ(notes, (std::vector<size_t>{0, 0, 3, 3, 3, 6, 9}));
}

TEST_F(PopListTest, AnItemShowsTheTextBeforeACharacterZero) {
  using namespace std::string_literals;
  Call c{.items = {"NAME\0DATA"s, "\0WHOLE"s, "X"}, .rows = 3, .title = ""};
  sim.ThenType("w");  // the second item starts with character 0, not W
  sim.ThenKey(13);
  EXPECT_EQ(Run(c), 1);
  EXPECT_EQ(sim.speaker.notes.size(), 3u);
  // Width 6: the shown first item counts with 4 characters, the second whole.
  EXPECT_EQ(sim.Text(3, 9, 8), "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(sim.Text(6, 10, 6), "NAME  ");
  EXPECT_EQ(sim.Text(7, 10, 6), "\0WHOLE"s);
}

TEST_F(PopListTest, ClickInsideTheItemAreaHighlightsThenChooses) {
  sim.SetMouse(true);
  std::vector<std::string> seen;
  sim.Then([](SimMachine& m) { m.Hover(8, 12); });  // pointing alone changes nothing
  Record(seen, 5);
  sim.ThenClick(8, 12);
  Record(seen, 5);
  sim.ThenClick(8, 14);
  Call c{.items = Numbered(5), .rows = 5};
  EXPECT_EQ(Run(c), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"ITEM01..ITEM05 [ITEM01]", "ITEM01..ITEM05 [ITEM03]"}));
  EXPECT_FALSE(sim.Mouse().Visible());
}

// A notch of the wheel is one step of the highlight: up is Up, down is Down,
// with their scrolling and their tones at the end of a list.
TEST_F(PopListTest, TheWheelMovesTheHighlightOneItemPerNotch) {
  sim.SetMouse(true);
  std::vector<std::string> seen;
  auto wheel = [this](std::vector<bool> ups) {
    sim.Then([ups](SimMachine& m) {
      for (bool up : ups) m.Mouse().Wheel(up);
    });
  };
  wheel({false, false, false});
  Record(seen, 3);
  wheel({true});
  Record(seen, 3);
  wheel({false, false, false});  // scrolls, then the third notch is past the last item
  Record(seen, 3);
  wheel({true, true, true, true, true, true});  // the last two are before the first item
  Record(seen, 3);
  sim.ThenKey(13);
  Call c{.items = Numbered(5), .rows = 3};
  EXPECT_EQ(Run(c), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"ITEM02..ITEM04 [ITEM04]", "ITEM02..ITEM04 [ITEM03]",
                                            "ITEM03..ITEM05 [ITEM05]", "ITEM01..ITEM03 [ITEM01]"}));
  EXPECT_EQ(sim.speaker.notes.size(), 9u);  // three notches past an end, three notes each
}

TEST_F(PopListTest, ClicksThatCancel) {
  sim.SetMouse(true);
  struct Case {
    const char* what;
    int row, col;
    MouseDriver::Button button;
  };
  const Case cases[] = {
      {"right click on another item", 9, 12, MouseDriver::Right},
      {"right click on the highlighted item", 6, 15, MouseDriver::Right},
      {"left click beside the window", 7, 30, MouseDriver::Left},
      {"left click on the title", 4, 11, MouseDriver::Left},
      {"left click on the frame below", 11, 16, MouseDriver::Left},
      {"left click on the separator without scroll marks", 5, 12, MouseDriver::Left},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    sim.ThenClick(k.row, k.col, k.button);
    Call c{.items = Numbered(5), .rows = 5, .selection = 1};
    EXPECT_EQ(Run(c), 0);
  }
}

TEST_F(PopListTest, ClicksOnTheScrollMarksPageAndKeepThePointerThere) {
  sim.SetMouse(true);
  // Title of 20 characters: interior columns 10-29, marks in columns 16-22
  // (up triangle 17, down triangle 21) on the separator (row 5) and the lower
  // frame line (row 16).
  std::vector<std::string> seen;
  std::vector<std::pair<int, int>> pointer;
  auto record = [&] {
    Record(seen, 10);
    sim.Then([&](SimMachine& m) {
      int x = 0, y = 0;
      m.Mouse().GetPos(x, y);
      pointer.push_back({y / 8 + 1, x / 8 + 1});
    });
  };
  record();
  for (auto [row, col] : {std::pair{5, 21}, {16, 17}, {5, 17}, {16, 12}, {5, 12}}) {
    sim.ThenClick(row, col);
    record();
  }
  sim.ThenKey(-72);  // a key brings the pointer back to the highlight
  record();
  sim.ThenKey(27);
  Call c{.items = Numbered(25), .title = "CHOOSE ONE ITEM HERE"};
  EXPECT_EQ(Run(c), 0);
  EXPECT_EQ(sim.Text(5, 16, 7), " \x1E \xCD \x1F ");
  EXPECT_EQ(sim.Text(16, 16, 7), " \x1E \xCD \x1F ");
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "ITEM01..ITEM10 [ITEM01]",
                      "ITEM11..ITEM20 [ITEM11]",  // down mark on the separator: PgDn
                      "ITEM01..ITEM10 [ITEM01]",  // up mark on the frame: PgUp
                      "ITEM16..ITEM25 [ITEM25]",  // up mark, PgUp from item 1: End
                      "ITEM01..ITEM10 [ITEM01]",  // frame line elsewhere: PgDn, at the end: Home
                      "ITEM16..ITEM25 [ITEM25]",  // separator elsewhere: PgUp, at item 1: End
                      "ITEM16..ITEM25 [ITEM24]",
                  }));
  // The pointer goes to the highlighted row (column 10 + 20 \ 2), after a
  // click on a mark it stays on the mark.
  EXPECT_EQ(pointer, (std::vector<std::pair<int, int>>{{6, 20}, {5, 21}, {16, 17}, {5, 17}, {16, 12}, {5, 12}, {14, 20}}));
}

TEST_F(PopListTest, ScreenGoesBlackAfterTheBlankingTimeAndTheWakingKeyIsSwallowed) {
  struct Case {
    int hour, minute;
    double pass;
    bool black;
    double blankSeconds = 300;
  };
  const Case cases[] = {
      {10, 0, 299, false},
      {10, 0, 301, true},
      {23, 58, 301, true},  // the time of day passes midnight meanwhile
      // A negative time (a switch stored as -1) counts by its size instead
      // of blanking the screen again at every pass.
      {10, 0, 299, false, -300},
      {10, 0, 301, true, -300},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.hour) + " " + std::to_string(k.blankSeconds));
    sim.clock.Set(5, 19, 1991, k.hour, k.minute, 0);
    sim.Video().SetAll({});
    bool black = false;
    std::string before, after;
    sim.Then([&](SimMachine& m) { before = m.ScreenDump(); });
    sim.ThenPass(k.pass);
    sim.Then([&](SimMachine& m) {
      black = m.RowText(kFirstRow) == std::string(80, ' ') && m.Attr(kFirstRow, kLeft) == 0;
      m.Key(-80);
    });
    sim.Then([&](SimMachine& m) { after = m.ScreenDump(); });
    sim.ThenKey(13);
    Call c{.items = Numbered(5), .rows = 5, .blankSeconds = k.blankSeconds};
    int chosen = Run(c);
    EXPECT_EQ(black, k.black);
    EXPECT_EQ(chosen, k.black ? 1 : 2);  // Down woke the screen and did nothing else
    if (k.black) {
      EXPECT_EQ(after, before);
    }
  }
}

// While the list waits, the machine is told when something is next due: the
// next change of the running clock's second, the blanking time, or nothing.
TEST_F(PopListTest, TheIdleWaitIsToldWhatIsDue) {
  struct Case {
    const char* name;
    int clockRow;
    double blankSeconds;
    double atLeast, atMost;
  } cases[] = {
      {"nothing due", 0, 0, Machine::NoDeadline, Machine::NoDeadline},
      {"blanking", 0, 300, 299.8, 300},
      {"clock", 3, 0, 0.05, 1},
      {"clock and blanking", 3, 300, 0.05, 1},
      {"blanking sooner than the clock", 3, 0.5, 0.05, 0.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FreshMachine f;
    f.sim.clock.Set(5, 19, 1991, 10, 0, 0.5);
    double told = 0;
    f.sim.Then([&](SimMachine& m) { told = m.idleSeconds; });
    f.sim.ThenKey(27);
    int clockRow = k.clockRow, rows = 3, selection = 1, shadow = 0;
    std::string title = "PICK", position = "3:10";
    const std::vector<std::string> items = Numbered(3);
    POPLIST(f.toolkit, title, rows, 3, items, kFg, kBg, kTitleFg, kTitleBg, position, shadow, selection, clockRow,
            k.blankSeconds);
    EXPECT_GE(told, k.atLeast);
    EXPECT_LE(told, k.atMost);
  }
}

TEST_F(PopListTest, ClockRowIsKeptOnTheScreen) {
  struct Case {
    int clockRow, corrected;
  };
  for (Case k : {Case{30, 25}, Case{-2, 1}, Case{2, 2}}) {
    SCOPED_TRACE(k.clockRow);
    sim.clock.Set(5, 19, 1991, 14, 5, 9);
    sim.Video().SetAll({});
    sim.ThenKey(27);
    Call c{.items = Numbered(3), .rows = 3, .clockRow = k.clockRow};
    tk().clockShown.clear();
    Run(c);
    EXPECT_EQ(c.clockRow, k.corrected);
    EXPECT_EQ(sim.Text(k.corrected, 68, 11), "02:05:09 pm");
  }
}

}  // namespace
