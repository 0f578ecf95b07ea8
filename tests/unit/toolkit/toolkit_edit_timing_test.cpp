// The field editor, the waits, the clock and the small text routines, on the
// simulated machine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/keys.h"
#include "support/toolkit_fixture.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/text.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int16_t kLeft = key::Left, kRight = key::Right, kUp = key::Up, kHome = key::Home, kEnd = key::End,
                  kIns = key::Ins, kDel = key::Del, kF10 = key::F10;

class EditTest : public ToolkitTest {
 protected:
  // The cases that look at the screen or click on the field write this row as a plain 10, so a
  // change here has to be made there too.
  static constexpr int kRow = 10;
  // Edits `text` in columns firstCol..lastCol with the cursor at startCol, the
  // keys typed ahead.
  std::string Edit(std::string text, int firstCol, int lastCol, int startCol, const std::vector<int16_t>& keys,
                   int16_t& key, const std::string& refused = "") {
    // Typing ahead lets one call run from start to finish. Tests that need to look in between pass
    // an empty list and queue script steps instead, which run while the editor waits for input.
    for (int16_t k : keys) sim.Key(k);
    SetPrintColours(tk(), 0, 3);
    // The cursor column is how EditField learns its starting position, so Locate has to come
    // before the call.
    Locate(tk(), kRow, startCol);
    // The text is this helper's own copy, edited in place and then returned, which lets the cases
    // pass plain literals.
    EditField(tk(), text, firstCol, lastCol, key, refused);
    return text;
  }
  int CursorCol() { return sim.Video().GetCursor().col; }
};

TEST_F(EditTest, KeysAndModes) {
  // startPos counts from 1 within the field and may lie past its end. A key that ends the editing
  // is reported in `key`, and that includes a character that fills the last position: typing X
  // over the C of ABC in a field of three ends it with 'X', without Enter.
  struct Case {
    const char* name;
    const char* text;
    int width, startPos;
    bool insert;
    std::vector<int16_t> keys;
    const char* result;
    int16_t key;
    const char* refused = "";
    size_t notes = 0;  // notes of the error tones sounded
  } cases[] = {
      {"insert, End, Backspace", "SMITH", 10, 1, true, {'J', kEnd, 8, 13}, "JSMIT", 13},
      {"overtype", "SMITH", 10, 1, false, {'J', 13}, "JMITH", 13},
      {"overtype into last position", "ABC", 3, 3, false, {'X'}, "ABX", 'X'},
      {"insert into last position", "ABC", 3, 3, true, {'X'}, "ABX", 'X'},
      {"insert pushes the last character out", "ABC", 3, 1, true, {'X', 13}, "XAB", 13},
      {"Left at the first position", "SMITH", 10, 1, true, {kLeft}, "SMITH", kLeft},
      {"Up", "SMITH", 10, 3, true, {kUp}, "SMITH", kUp},
      {"F10", "SMITH", 10, 3, true, {kF10}, "SMITH", kF10},
      {"Tab", "SMITH", 10, 3, true, {9}, "SMITH", 9},
      {"ESC keeps the edits", "SMITH", 10, 1, true, {'A', 27}, "ASMITH", 27},
      {"character 255 ends", "SMITH", 10, 1, true, {255}, "SMITH", 255},
      {"Right at the last position", "AB", 3, 3, true, {kRight}, "AB", kRight},
      {"Right moves on", "AB", 5, 1, false, {kRight, 'x', 13}, "Ax", 13},
      {"Backspace at the first position", "SMITH", 10, 1, true, {8}, "SMITH", 8},
      {"Backspace in overtype blanks", "SMITH", 10, 3, false, {8, 13}, "S ITH", 13},
      {"Del in insert mode", "SMITH", 10, 2, true, {kDel, 13}, "SITH", 13},
      {"Del in overtype mode", "SMITH", 10, 1, false, {kDel, kDel, 13}, "ITH", 13},
      {"Home", "SMITH", 10, 4, true, {kHome, 'x', 13}, "xSMITH", 13},
      {"End of a full field stays in it", "ABCDE", 5, 1, true, {kEnd, 'z'}, "ABCDz", 'z'},
      {"End of an empty field", "", 5, 4, false, {kEnd, 'q', 13}, "q", 13},
      {"a longer text is cut", "ABCDEFGHIJ", 5, 1, true, {13}, "ABCDE", 13},
      {"leading blanks stay", "  AB   ", 8, 1, true, {13}, "  AB", 13},
      {"a cursor past the field starts at its end", "ABCDE", 5, 9, false, {'z'}, "ABCDz", 'z'},
      // Characters the field may not hold sound the error tones and are not entered.
      {"refused in insert mode", "AB", 10, 2, true, {'"', 'x', 13}, "AxB", 13, "\"\b", 3},
      {"refused at the last position stays in the field", "ABC", 3, 3, false, {'"', 13}, "ABC", 13, "\"", 3},
      {"two refused", "", 5, 1, true, {'"', 'a', '"', 13}, "a", 13, "\"", 6},
      {"control keys are never refused", "AB", 5, 3, true, {8, 13}, "A", 13, "\"\b", 0},
      {"other characters are entered", "", 5, 1, true, {'\'', 13}, "'", 13, "\"", 0},
  };
  // Positions become screen columns from here. With width 10 and startPos 3 the field covers
  // columns 21 to 30 and the cursor starts at 23; with width 5 and startPos 9 it covers 21 to 25
  // and the cursor starts outside, at 29.
  const int first = 21;
  for (const Case& c : cases) {
    // The mode lives in the toolkit and outlasts a field, so each case has to set it rather than
    // take over what the case before it left.
    tk().InsertMode = c.insert;
    // One machine serves the whole table. Keys or notes left by a failing case would otherwise be
    // counted against the next one.
    sim.keyboard.queue.clear();
    sim.speaker.notes.clear();
    int16_t key = 0;
    std::string result = Edit(c.text, first, first + c.width - 1, first + c.startPos - 1, c.keys, key, c.refused);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(sim.speaker.notes.size(), c.notes) << c.name;
    // An empty queue proves that the editor read as far as the ending key and did not stop at an
    // earlier one.
    EXPECT_TRUE(sim.keyboard.queue.empty()) << c.name;
    // The field on the screen shows the edited text, padded.
    std::string shown = result.substr(0, c.width);
    // Trailing blanks are missing from the returned text but present on the screen, so JSMIT in a
    // field of ten is compared as JSMIT and five blanks.
    shown.resize(c.width, ' ');
    EXPECT_EQ(sim.Text(kRow, first, c.width), shown) << c.name;
    EXPECT_FALSE(sim.Video().GetCursor().visible) << c.name;
  }
}

TEST_F(EditTest, CursorFollowsTheEditing) {
  tk().InsertMode = true;
  std::vector<int> cols;
  // Runs between the scripted keys and records where the cursor stands each time the editor waits
  // again.
  auto note = [&](SimMachine& m) { cols.push_back(m.Video().GetCursor().col); };
  sim.Then(note);
  sim.ThenType("J");
  sim.Then(note);
  // With the J inserted the text has six letters, so End goes to column 11 + 6 = 17. Backspace
  // then removes the H and steps back to 16.
  sim.ThenKey(kEnd);
  sim.Then(note);
  sim.ThenKey(8);
  sim.Then(note);
  sim.ThenKey(13);
  int16_t key = 0;
  std::string text = Edit("SMITH", 11, 20, 11, {}, key);
  EXPECT_EQ(text, "JSMIT");
  // Positions 1, 2, 7 (after the H) and 6.
  EXPECT_EQ(cols, (std::vector<int>{11, 12, 17, 16}));
  // Proves that the scripted Enter was used, so the editing did not end on an earlier key.
  EXPECT_TRUE(sim.ScriptDone());
}

TEST_F(EditTest, InsertModeIsKeptAndShapesTheCursor) {
  tk().InsertMode = true;
  std::vector<std::pair<int, int>> shapes;
  // Start and end are the cursor's scan lines: 3 to 7 is the tall cursor of insert mode, 6 to 7
  // the flat one of overtype.
  auto note = [&](SimMachine& m) { shapes.push_back({m.Video().GetCursor().start, m.Video().GetCursor().end}); };
  sim.Then(note);
  sim.ThenKey(kIns);
  sim.Then(note);
  sim.ThenKey(13);
  int16_t key = 0;
  Edit("SMITH", 11, 20, 11, {}, key);
  EXPECT_EQ(shapes, (std::vector<std::pair<int, int>>{{3, 7}, {6, 7}}));
  // Ins changes the toolkit's own flag and not a copy kept for the field, which is why the next
  // field opens in the same mode.
  EXPECT_FALSE(tk().InsertMode);

  // The next field starts in overtype.
  std::string text = Edit("SMITH", 11, 20, 11, {'J', 13}, key);
  EXPECT_EQ(text, "JMITH");
  EXPECT_EQ(sim.Video().GetCursor().start, 6);
}

TEST_F(EditTest, MouseButtonsEndTheEditing) {
  sim.SetMouse(true);
  int present = 0;
  // The driver has to be switched on first, because MouseInit is what reports to the toolkit
  // whether a mouse is present.
  MouseInit(tk(), present);
  struct Case {
    MouseDriver::Button button;
    int16_t key;
  } cases[] = {{MouseDriver::Right, 27}, {MouseDriver::Left, 13}};
  for (const Case& c : cases) {
    // A click made before the field opened does not count.
    sim.Click(1, 1, MouseDriver::Right);
    // The letter separates the two clicks. If the early right click counted, the editing would end
    // before the A was typed, and the text would be empty even in the case where both clicks give
    // 27.
    sim.ThenType("A");
    sim.ThenClick(10, 30, c.button);
    int16_t key = 0;
    std::string text = Edit("", 11, 20, 11, {}, key);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(text, "A");
  }
}

TEST_F(EditTest, ClockRunsWhileEditingAndTheFieldKeepsItsColours) {
  // The 1.5 seconds that pass take 13:05:09 to a little after 13:05:10, so the clock has to be
  // redrawn once before the letters are typed.
  sim.clock.Set(5, 19, 1991, 13, 5, 9);
  sim.ThenPass(1.5);
  sim.ThenType("ab");
  sim.ThenKey(13);
  int16_t key = 0;
  std::string text = Edit("", 11, 20, 11, {}, key);
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(sim.Text(3, 68, 11), "01:05:10 pm");
  // CLOCK by itself leaves the print colours at 0 on 7. The field cells at 0x30 and the console at
  // 0 on 3 show that editing goes on in the field's own colours after the clock was drawn.
  EXPECT_EQ(sim.Attr(3, 68), 0x70);
  for (int c = 11; c <= 20; ++c) EXPECT_EQ(sim.Attr(10, c), 0x30) << c;
  EXPECT_EQ(tk().console.fore, 0);
  EXPECT_EQ(tk().console.back, 3);
}

// --- WAIT and DELAY ---

class TimingTest : public ToolkitTest {};

// A fresh machine and program for one case of a table: a wait leaves unused
// script time behind, which the next case must not inherit.
struct FreshMachine {
  // Must stay declared before the toolkit: members are built in this order, and the toolkit is
  // constructed on the machine. It is also destroyed after it.
  SimMachine sim;
  Toolkit toolkit{sim};
  Toolkit& tk() { return toolkit; }
};

// A time of zero, below zero or of a whole day is replaced by one second, and the corrected value
// is written back to the caller's variable. That is why each case waits on a copy.
TEST_F(TimingTest, WaitCorrectsAnImpossibleTime) {
  struct Case {
    double seconds, after;
  } cases[] = {{0, 1}, {-3, 1}, {86400, 1}, {2.5, 2.5}};
  for (const Case& c : cases) {
    FreshMachine f;
    f.sim.clock.Set(5, 19, 1991, 10, 0, 0);
    // Enough time for the longest wait in the table, 2.5 seconds.
    f.sim.ThenPass(5);
    double seconds = c.seconds;
    // A start value that WAIT never returns here, so the check for 0 shows that it was really
    // written.
    int escaped = 5;
    WAIT(f.tk(), seconds, escaped);
    EXPECT_EQ(seconds, c.after) << c.seconds;
    EXPECT_EQ(escaped, 0);
    // 10:00:00 is 10 * 3600 = 36000 seconds after midnight.
    double waited = f.sim.clock.TimeOfDay() - 36000;
    EXPECT_GE(waited, c.after) << c.seconds;
    // A tick lasts about 0.055 seconds, so a wait may run over by one tick but not by two.
    EXPECT_LT(waited, c.after + 0.1) << c.seconds;
  }
}

TEST_F(TimingTest, WaitAcrossMidnight) {
  // The end lies at 86398 + 5 = 86403 seconds, more than a day holds. A wait that compared plain
  // times of day would not see it arrive, so the wrap to 3 seconds past midnight has to be allowed
  // for.
  sim.clock.Set(5, 19, 1991, 23, 59, 58);
  sim.ThenPass(20);
  double seconds = 5;
  int escaped = 0;
  WAIT(tk(), seconds, escaped);
  EXPECT_EQ(sim.clock.Time(), "00:00:03");
  EXPECT_EQ(sim.clock.Date(), "05-20-1991");
}

TEST_F(TimingTest, WaitEndsEarlyOnEscOrRightButton) {
  struct Case {
    const char* name;
    std::function<void(SimMachine&)> input;
    int escaped;
  } cases[] = {
      {"ESC", [](SimMachine& m) { m.Key(27); }, -1},
      {"right button", [](SimMachine& m) { m.Click(5, 5, MouseDriver::Right); }, -1},
      {"other key swallowed", [](SimMachine& m) { m.Type("x"); }, 0},
      {"left button ignored", [](SimMachine& m) { m.Click(5, 5, MouseDriver::Left); }, 0},
  };
  for (const Case& c : cases) {
    FreshMachine f;
    f.sim.SetMouse(true);
    f.sim.clock.Set(5, 19, 1991, 10, 0, 0);
    // Input arrives after one second of a wait of three. An interrupted wait therefore ends before
    // 1.5 seconds, and one that ignores the input runs its full length.
    f.sim.ThenPass(1);
    f.sim.Then(c.input);
    f.sim.ThenPass(10);
    double seconds = 3;
    int escaped = 0;
    WAIT(f.tk(), seconds, escaped);
    EXPECT_EQ(escaped, c.escaped) << c.name;
    double waited = f.sim.clock.TimeOfDay() - 36000;
    if (c.escaped)
      EXPECT_LT(waited, 1.5) << c.name;
    else
      EXPECT_GE(waited, 3) << c.name;
    // The x does not end the wait, yet it must not stay behind for whoever reads the keyboard
    // next.
    EXPECT_TRUE(f.sim.keyboard.queue.empty()) << c.name;
  }
}

TEST_F(TimingTest, WaitIgnoresAClickMadeBeforeIt) {
  sim.SetMouse(true);
  int present = 0;
  MouseInit(tk(), present);
  // WAIT has to discard presses counted before it began, or this one would end it at once with -1.
  sim.Click(5, 5, MouseDriver::Right);
  sim.clock.Set(5, 19, 1991, 10, 0, 0);
  sim.ThenPass(5);
  double seconds = 1;
  int escaped = 0;
  WAIT(tk(), seconds, escaped);
  EXPECT_EQ(escaped, 0);
}

TEST_F(TimingTest, DelayAcrossMidnight) {
  struct Case {
    const char* name;
    int64_t startTick;
    double seconds;
    const char* end;
  } cases[] = {
      {"2 s from 86399 s", 1572462, 2, "00:00:01"},
      {"short pause on the last tick of the day", 1572479, 0.01, "00:00:00"},
      {"plain", 18200, 1.5, "00:16:41"},
  };
  for (const Case& c : cases) {
    sim.clock.ticks = c.startTick;
    double start = sim.clock.TimeOfDay();
    int64_t idle = sim.idleCalls;
    DELAY(tk(), c.seconds);
    EXPECT_EQ(sim.clock.Time(), c.end) << c.name << " from " << start;
    // Allows about one idle call a tick: 1.5 seconds give 27.3 + 2, so at most 29 calls. A loop
    // that called idle more often than the clock moves would fail.
    EXPECT_LE(sim.idleCalls - idle, c.seconds * 18.2 + 2) << c.name;
  }
}

// A wait tells the machine how long it has left, and a field with the
// running clock the time until the shown second changes: one tick less and
// the clock still shows the same time, that many ticks and it has changed.
TEST_F(TimingTest, IdleWaitsAreToldWhatIsDue) {
  sim.clock.Set(5, 19, 1991, 10, 0, 0);
  sim.ThenPass(1);
  sim.Then([](SimMachine& m) {
    // The wait ends at 36000 + 3 seconds. The time told to the machine has to shrink as the clock
    // runs, so about 2 seconds are left here.
    EXPECT_NEAR(m.idleSeconds, 36003 - m.clock.TimeOfDay(), 1e-9);
    m.Key(key::Esc);
  });
  double seconds = 3;
  int escaped = 0;
  WAIT(tk(), seconds, escaped);
  EXPECT_EQ(escaped, -1);

  // A wait for a key or a click has nothing due.
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.idleSeconds, Machine::NoDeadline);
    m.Type("k");
  });
  int16_t code = 0;
  WaitKeyOrClick(tk(), code);
  EXPECT_EQ(code, 'k');

  // The last value leaves only some 0.03 seconds until the second changes, less than one tick, so
  // the wait must still round up to a whole tick.
  for (double second : {0.0, 0.3, 0.97}) {
    FreshMachine f;
    f.sim.clock.Set(5, 19, 1991, 13, 5, 9 + second);
    f.sim.Then([second](SimMachine& m) {
      // The small subtraction keeps rounding noise from adding a tick: 3.0000000001 becomes 3
      // ticks and not 4.
      const auto ticks = static_cast<int64_t>(std::ceil(m.idleSeconds * Clock::TicksPerSecond - 1e-9));
      EXPECT_GE(ticks, 1) << second;
      const std::string shown = m.clock.Time();
      m.clock.ticks += ticks - 1;
      EXPECT_EQ(m.clock.Time(), shown) << second;
      m.clock.Tick();
      EXPECT_NE(m.clock.Time(), shown) << second;
      // Ends the field; without it EditField would go on waiting once the script has run out.
      m.Key(key::Enter);
    });
    std::string text;
    int16_t key = 0;
    Locate(f.tk(), 10, 11);
    EditField(f.tk(), text, 11, 20, key);
    EXPECT_EQ(key, key::Enter);
  }
}

// --- CLOCK ---

TEST_F(TimingTest, ClockShowsTheTimeWhenItChanges) {
  struct Case {
    int hour, minute, second;
    const char* shown;
  } cases[] = {
      {0, 30, 0, "00:30:00 am"}, {12, 0, 0, "12:00:00 pm"}, {13, 5, 9, "01:05:09 pm"}, {23, 59, 59, "11:59:59 pm"},
  };
  for (const Case& c : cases) {
    sim.clock.Set(5, 19, 1991, c.hour, c.minute, c.second);
    CLOCK(tk(), 3);
    EXPECT_EQ(sim.Text(3, 68, 11), c.shown);
    EXPECT_EQ(sim.Attr(3, 78), 0x70);
    // Eleven characters from column 68 end at 78, and the cursor is left just behind them.
    EXPECT_EQ(sim.Video().GetCursor().col, 79);
    EXPECT_EQ(tk().console.fore, 0);
    EXPECT_EQ(tk().console.back, 7);
  }
  // The same second again draws nothing, on any row.
  FastPrint(tk(), "xx", 3, 68, 0x07);
  CLOCK(tk(), 3);
  CLOCK(tk(), 4);
  EXPECT_EQ(sim.Text(3, 68, 2), "xx");
  // This screen was never filled, so a cell that nothing has written still holds character 0.
  EXPECT_EQ(sim.Text(4, 68, 2), std::string(2, '\0'));
}

// --- TOKEN, TwoDigits, TimeText, DateText ---

TEST_F(TimingTest, TokenSplitsWords) {
  // A text that is not empty starts a new split, and an empty one asks for the next word of the
  // rest kept in the toolkit. The doubled semicolon yields no empty word between the two paths.
  EXPECT_EQ(TOKEN(tk(), "C:\\DOS;;C:\\UTIL;", ";"), "C:\\DOS");
  EXPECT_EQ(TOKEN(tk(), "", ";"), "C:\\UTIL");
  EXPECT_EQ(TOKEN(tk(), "", ";"), "");
  // Asking again after the end keeps giving an empty word, so a caller can loop until it gets one.
  EXPECT_EQ(TOKEN(tk(), "", ";"), "");

  // Each character of the second string is a delimiter by itself, and runs of them are skipped in
  // front of a word as well as between words.
  EXPECT_EQ(TOKEN(tk(), "  one, two ", " ,"), "one");
  EXPECT_EQ(TOKEN(tk(), "", " ,"), "two");
  EXPECT_EQ(TOKEN(tk(), "", " ,"), "");

  EXPECT_EQ(TOKEN(tk(), "a b c", ""), "a b c");  // no delimiters: the rest is one word
  EXPECT_EQ(TOKEN(tk(), "", ""), "");
  EXPECT_EQ(TOKEN(tk(), ";;;", ";"), "");
}

// The sign is dropped and a zero goes in front of a single digit only: -5 gives 05, while 1.5 and
// 125 are already longer than two characters and stay whole.
TEST(TextTest, TwoDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "00"}, {-5, "05"}, {1.5, "1.5"}, {7, "07"}, {12, "12"}, {125, "125"}, {-30, "30"}};
  for (const Case& c : cases) EXPECT_EQ(TwoDigits(c.value), c.text) << c.value;
}

// Hour 0 stays 00 and is am, 12 is pm and stays 12, and from 13 on 12 is taken off. In dates the
// day loses its leading zero, and a month outside 1 to 12 leaves its name and point out but keeps
// the rest.
TEST(TextTest, TimeAndDateTexts) {
  struct Case {
    std::string (*convert)(const std::string&);
    const char* in;
    const char* out;
  } cases[] = {
      {TimeText, "00:05:00", "00:05:00 am"},    {TimeText, "12:30:15", "12:30:15 pm"},
      {TimeText, "13:00:00", "01:00:00 pm"},    {TimeText, "11:59:59", "11:59:59 am"},
      {TimeText, "23:01:02", "11:01:02 pm"},    {DateText, "05-09-1991", "May. 9, 1991"},
      {DateText, "12-25-1991", "Dec. 25, 1991"}, {DateText, "10-01-1991", "Oct. 1, 1991"},
      {DateText, "01-10-2024", "Jan. 10, 2024"}, {DateText, "13-01-1991", " 1, 1991"},  // no such month
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

}  // namespace
