// The menu bar on the simulated machine: the padded text and its word
// columns, the keys with their wrap and tones, letter search, and the mouse.
#include "tx66/toolkit/menu123.h"

#include <vector>

#include "support/toolkit_fixture.h"

namespace {

constexpr int kRow = 20;
constexpr int kFg = 1, kBg = 7;
constexpr int kBarAttr = 0x71;        // 7 * 16 + 1
constexpr int kHighlightAttr = 0x17;  // 1 * 16 + 7

class Menu123Test : public ToolkitTest {
 protected:
  Menu123Test() { settings().SoundOn = 0; }  // the menu's tones sound anyway

  // Arguments with workable defaults; MENU123 writes words, count and choice back into them, and
  // Run stores its answer in status.
  struct Call {
    std::string words = "SAVE CANCEL EDIT QUIT";
    std::vector<std::string> explanations = {"Save the entry", "Forget the changes", "Edit again", "Leave"};
    int choice = 1;
    int count = 0;
    int status = 99;
  };

  int Run(Call& c) {
    c.status = MENU123(tk(), c.words, kRow, kFg, kBg, c.count, c.explanations, c.choice);
    return c.choice;
  }

  // The columns of the highlighted word on the bar, "first-last".
  std::string Highlight() const {
    int first = 0, last = 0;
    for (int col = 1; col <= 80; ++col)
      if (sim.Attr(kRow, col) == kHighlightAttr) {
        if (first == 0) first = col;
        last = col;
      }
    return std::to_string(first) + "-" + std::to_string(last);
  }

  std::string Explanation() const {
    // The blank in column 1 is kept, and in Record it parts the columns from the text: "2-5" and "
    // Save the entry".
    std::string s = sim.RowText(kRow + 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  void Record(std::vector<std::string>& seen) {
    // The step runs later, inside Run, and holds seen by reference, so seen must outlive that
    // call.
    sim.Then([this, &seen](SimMachine&) { seen.push_back(Highlight() + Explanation()); });
  }
};

TEST_F(Menu123Test, TextIsPaddedAndWrittenBack) {
  struct Case {
    // Blanks at the ends are reduced to one on each side, while those between words stay, two of
    // them still counting as one gap. A text of 80 characters is cut to 78, so that with its two
    // blanks it fits the row.
    std::string words, padded;
    int count;
  };
  const std::string long80(80, 'W');
  const Case cases[] = {
      {"SAVE CANCEL EDIT QUIT", " SAVE CANCEL EDIT QUIT ", 4},
      {"   BEEP DISPLAY_LOG STOP-TIMING  ", " BEEP DISPLAY_LOG STOP-TIMING ", 3},
      {"SAVE  CANCEL", " SAVE  CANCEL ", 2},
      {long80, " " + std::string(78, 'W') + " ", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.words);
    sim.ThenKey(27);
    // The count must come from the words, not from the four explanations passed each time.
    Call c{.words = k.words, .explanations = std::vector<std::string>(4, "x")};
    EXPECT_EQ(Run(c), 0);
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.words, k.padded);
    EXPECT_EQ(c.count, k.count);
    EXPECT_EQ(sim.Text(kRow, 1, static_cast<int>(k.padded.size())), k.padded);
    EXPECT_EQ(sim.Attr(kRow, 1), kBarAttr);
  }
}

TEST_F(Menu123Test, ArrowsStepThroughTheWordColumnsAndWrap) {
  std::vector<std::string> seen;
  // Records the opening state too, so six keys give seven entries.
  Record(seen);
  // -77 is Right and -75 is Left. Four steps right from SAVE wrap round to it, then a step left
  // wraps to QUIT and another reaches EDIT, choice 3.
  for (int16_t key : {-77, -77, -77, -77, -75, -75}) {
    sim.ThenKey(key);
    Record(seen);
  }
  sim.ThenKey(13);
  Call c;
  EXPECT_EQ(Run(c), 3);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"2-5 Save the entry", "7-12 Forget the changes", "14-17 Edit again",
                                            "19-22 Leave", "2-5 Save the entry", "19-22 Leave",
                                            "14-17 Edit again"}));
  EXPECT_TRUE(sim.speaker.notes.empty());
}

TEST_F(Menu123Test, InitialChoiceOutsideTheWordsIsTheFirst) {
  struct Case {
    int choice, expected;
  };
  // 4 is the last word and stands; 0, 9 and -3 fall outside 1 to 4.
  for (Case k : {Case{0, 1}, Case{9, 1}, Case{-3, 1}, Case{4, 4}}) {
    SCOPED_TRACE(k.choice);
    sim.ThenKey(13);
    Call c{.choice = k.choice};
    EXPECT_EQ(Run(c), k.expected);
    EXPECT_EQ(c.status, 0);
  }
}

TEST_F(Menu123Test, LetterSearchWrapsAndSoundsTonesWhenNothingElseMatches) {
  struct Case {
    int16_t key;
    // The search starts after the current word: 's' from CANCEL passes EDIT and QUIT before it
    // comes round to SAVE.
    std::string highlight;
    // The notes are not cleared between keys, and each failed search adds three.
    size_t notes;  // notes sounded so far
  };
  const Case cases[] = {
      {'c', "7-12", 0},   // CANCEL
      {'s', "2-5", 0},    // wraps round to SAVE
      {'s', "2-5", 3},    // no other word starts with S
      {'7', "2-5", 6},    // nor with a digit
      {'Q', "19-22", 6},  // QUIT
      {8, "19-22", 9},    // a control character
      {-59, "19-22", 12}, // F1
      {200, "19-22", 15}, // a character above 126
  };
  std::vector<std::pair<std::string, size_t>> seen;
  for (const Case& k : cases) {
    sim.ThenKey(k.key);
    sim.Then([&](SimMachine& m) { seen.push_back({Highlight(), m.speaker.notes.size()}); });
  }
  sim.ThenKey(13);
  Call c;
  EXPECT_EQ(Run(c), 4);
  // Without this check, steps that never ran would go unnoticed, as the loop covers only what was
  // seen.
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].first, cases[i].highlight);
    EXPECT_EQ(seen[i].second, cases[i].notes);
  }
}

TEST_F(Menu123Test, TheHighlightFollowsThePointerAndALeftClickChooses) {
  sim.SetMouse(true);
  std::vector<std::string> seen;
  std::vector<int> pointerCol;
  for (int col : {9, 16, 3}) {
    sim.Then([col](SimMachine& m) { m.Hover(kRow, col); });
    Record(seen);
    sim.Then([&](SimMachine& m) {
      int x = 0, y = 0;
      m.Mouse().GetPos(x, y);
      // The position counts from 0 with eight units to a column, so x = 48 is column 7.
      pointerCol.push_back(x / 8 + 1);
    });
  }
  sim.ThenClick(kRow, 6);  // the blank between SAVE and CANCEL
  // The click on the blank neither chose nor cancelled: SAVE is still highlighted.
  Record(seen);
  // Pointing first highlights CANCEL, so the one click after it chooses; a click on a word not yet
  // highlighted would only highlight it.
  sim.Then([](SimMachine& m) { m.Hover(kRow, 10); });
  sim.ThenClick(kRow, 11);
  Call c;
  EXPECT_EQ(Run(c), 2);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"7-12 Forget the changes", "14-17 Edit again", "2-5 Save the entry",
                                            "2-5 Save the entry"}));
  EXPECT_EQ(pointerCol, (std::vector<int>{7, 14, 2}));  // on the word's first character
  EXPECT_FALSE(sim.Mouse().Visible());
}

TEST_F(Menu123Test, ClicksThatCancelOrOnlyMoveTheHighlight) {
  sim.SetMouse(true);
  struct Case {
    const char* what;
    int row, col;
    MouseDriver::Button button;
    int clicks;
    int choice, status;
  };
  // The pointer starts on SAVE's first character.
  const Case cases[] = {
      {"right click on the highlighted word", kRow, 4, MouseDriver::Right, 1, 0, -1},
      {"left click on another row", kRow + 1, 4, MouseDriver::Left, 1, 0, -1},
      {"right click on another row", 3, 40, MouseDriver::Right, 1, 0, -1},
      // A click that reaches a word not highlighted yet only highlights it;
      // the second click chooses it.
      {"left click on another word", kRow, 15, MouseDriver::Left, 2, 3, 0},
      {"right click on another word", kRow, 15, MouseDriver::Right, 2, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (int i = 0; i < k.clicks; ++i) sim.ThenClick(k.row, k.col, k.button);
    Call c;
    EXPECT_EQ(Run(c), k.choice);
    EXPECT_EQ(c.status, k.status);
    // A click left unused would show that the menu ended at the first of two.
    EXPECT_TRUE(sim.ScriptDone());
  }
}

TEST_F(Menu123Test, ExplanationIsCutTo78Characters) {
  std::string ninety;
  // The digits repeat from 0 to 9, so the place of the cut shows: the 78th character is a 7.
  for (int i = 0; i < 90; ++i) ninety += static_cast<char>('0' + i % 10);
  sim.ThenKey(13);
  Call c{.words = "ONE", .explanations = {ninety}};
  EXPECT_EQ(Run(c), 1);
  // One blank, 78 characters and one blank fill the 80 columns.
  EXPECT_EQ(sim.RowText(kRow + 1), " " + ninety.substr(0, 78) + " ");
  EXPECT_EQ(sim.Attr(kRow + 1, 80), kBarAttr);
}

}  // namespace
