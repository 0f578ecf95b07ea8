// The month calendar on the simulated machine: the weekday of the first, the
// leap years, year 0, the title row, the placement and its rewritten position,
// today's mark, paging by keys and by clicks on the arrow marks, and the
// calendar the timer and the utilities open.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/keys.h"
#include "support/toolkit_fixture.h"
#include "tx66/toolkit/calendar.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int kFg = 1, kBg = 7;
// An attribute is background * 16 + foreground: 7 * 16 + 1 is 0x71, and with the two exchanged 1 *
// 16 + 7 is 0x17.
constexpr int kNormal = 0x71, kReverse = 0x17;

class CalendarTest : public ToolkitTest {
 protected:
  // Today is 19 May 1991 for these tests, so a drawing of May 1991 marks a day, sounds a tone and
  // pauses, while other months do not.
  CalendarTest() { sim.clock.Set(5, 19, 1991, 10, 0, 0); }
  // CALENDAR at 10:28 (interior rows 10 to 19, columns 28 to 49); answers the status.
  int Draw(int month, int year, std::string position = "10:28") {
    int shadow = 0, status = 99;
    CALENDAR(tk(), month, year, position, kFg, kBg, shadow, status);
    return status;
  }
  // The six week rows as text.
  std::string Weeks() const {
    std::string s;
    // Leaves out the title row, so digits of the year cannot be taken for days; the bar keeps two
    // rows from running together.
    for (int r = 14; r <= 19; ++r) s += sim.Text(r, 28, 22) + "|";
    return s;
  }
  bool Sounded(double frequency) const {
    for (const SimSpeaker::Note& n : sim.speaker.notes)
      if (n.frequency == frequency) return true;
    return false;
  }
};

TEST_F(CalendarTest, TheFirstOfTheMonthStandsUnderItsWeekday) {
  struct {
    int month, year;
    // Each weekday takes three columns from 29 on, Sunday first: a Thursday is 29 + 4 * 3 = 41, a
    // Saturday 29 + 6 * 3 = 47.
    int col;  // of the 1 on the first week row
    const char* lastRow;
  } cases[] = {
      {9, 1991, 29, "                      "},  // a Sunday; five week rows
      {6, 1991, 47, " 30                   "},  // a Saturday; all six rows
      {1, 0, 47, " 30 31                "},     // year 0 begins on a Saturday
      {3, 1, 41, "                      "},     // the years before the first leap year
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year));
    ASSERT_EQ(Draw(c.month, c.year), 0);
    EXPECT_EQ(sim.Text(14, c.col, 2), "1 ") << sim.ScreenDump();
    EXPECT_EQ(sim.Text(19, 28, 22), c.lastRow);
  }
  EXPECT_EQ(sim.Text(12, 29, 19), "S  M  T  W  T  F  S");
  EXPECT_EQ(sim.Text(11, 28, 22), std::string(22, static_cast<char>(205)));
}

TEST_F(CalendarTest, LeapYears) {
  struct {
    int year;
    bool leap;
  } cases[] = {{2000, true}, {1900, false}, {1992, true}, {1991, false}, {0, true}};
  // The screen is not cleared between the cases, so 1900 after 2000 and 1991 after 1992 also show
  // that the 29 of the leap year does not stay behind.
  for (const auto& c : cases) {
    Draw(2, c.year);
    EXPECT_EQ(Weeks().find("29") != std::string::npos, c.leap) << c.year << "\n" << sim.ScreenDump();
    EXPECT_EQ(Weeks().find("30"), std::string::npos);
  }
}

TEST_F(CalendarTest, TheTitleRowIsTwentyTwoCharactersForEveryMonth) {
  const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  for (int m = 1; m <= 12; ++m) {
    Draw(m, 1991);
    const std::string name = names[m - 1];
    EXPECT_EQ(sim.Text(10, 28, static_cast<int>(name.size()) + 1), " " + name);
    // The year starts in column 45 whatever the length of the name, so a blank fills column 49 and
    // the right frame stands in 50; a title one character too long would shift them.
    EXPECT_EQ(sim.Text(10, 28 + 17, 6), "1991 " + std::string(1, static_cast<char>(179))) << name;
  }
}

TEST_F(CalendarTest, BadMonthOrYearDrawsNothing) {
  EXPECT_EQ(Draw(13, 1991), -2);
  EXPECT_EQ(Draw(0, 1991), -2);
  EXPECT_EQ(Draw(1, -1), -3);
  EXPECT_EQ(sim.FindRow("S  M  T"), 0);
}

TEST_F(CalendarTest, PlacementAndTheRewrittenPosition) {
  struct {
    const char* position;
    // Row and column are each rewritten as a 0 and the number, so 12 becomes "012". An empty row
    // becomes 1, an empty column 2, row 30 becomes 2 and column 95 becomes 30, which centres 22
    // columns on 80. A lone digit stays as given, and 9 is placed like 0.
    const char* rewritten;
    int top, left;
  } cases[] = {
      {"12:", "012:02", 12, 2},   {"30:10", "02:010", 2, 10}, {"5:95", "05:030", 5, 30},
      {" 10:28 ", "010:028", 10, 28}, {":40", "01:040", 1, 40}, {"7:0", "07:02", 7, 2},
      {"0", "0", 8, 28},  {"1", "1", 3, 8},  {"2", "2", 3, 48},
      {"3", "3", 14, 48}, {"4", "4", 14, 8}, {"9", "9", 8, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    sim.Video().SetAll({});
    std::string position = c.position;
    int month = 9, year = 1991, shadow = 0, status = 99;
    CALENDAR(tk(), month, year, position, kFg, kBg, shadow, status);
    EXPECT_EQ(position, c.rewritten);
    EXPECT_EQ(sim.Text(c.top, c.left, 10), " September") << sim.ScreenDump();
    // ":40" puts the title on row 1, with no row above it for the frame.
    if (c.top > 1) {
      EXPECT_EQ(sim.Text(c.top - 1, c.left - 1, 1), std::string(1, static_cast<char>(213)));
    }
  }
}

TEST_F(CalendarTest, TodayIsMarkedWithATone) {
  const double before = sim.clock.TimeOfDay();
  Draw(5, 1991);
  // May 1991 begins on a Wednesday: the 19th is the Sunday of the fourth week.
  EXPECT_EQ(sim.Text(17, 29, 2), "19");
  EXPECT_EQ(sim.Attr(17, 29), kReverse);
  EXPECT_EQ(sim.Attr(17, 32), kNormal);
  EXPECT_EQ(sim.Attr(16, 29), kNormal);
  ASSERT_EQ(sim.speaker.notes.size(), 1u);
  EXPECT_EQ(sim.speaker.notes[0].frequency, 600);
  EXPECT_GE(sim.clock.TimeOfDay() - before, 0.6);

  sim.speaker.notes.clear();
  // The same month of another year, then another month of the same year: both must match today's.
  Draw(5, 1992);
  Draw(6, 1991);
  EXPECT_TRUE(sim.speaker.notes.empty()) << "no other month shows a mark";
}

TEST_F(CalendarTest, TheMarksPauseEndsAtMidnight) {
  // A pause of 0.6 s begun 0.1 s before midnight ends about 0.5 s after it, when the time of day
  // has restarted from 0. Waiting for a time of day of 86400.5 would never end.
  sim.clock.Set(5, 19, 1991, 23, 59, 59.9);
  Draw(5, 1991);
  EXPECT_LT(sim.clock.TimeOfDay(), 0.6);
}

// --- KEYCAL ---

class KeycalTest : public CalendarTest {
 protected:
  KeycalTest() {
    sim.SetMouse(true);
    sim.clock.Set(7, 4, 1995, 10, 0, 0);
  }
  // KEYCAL at 10:28 from the month given; the month, year and status after.
  struct Result {
    int month, year, status;
  };
  // KEYCAL plays the queued steps while it runs, so they must be queued before Run. Steps left
  // over fail the test, since KEYCAL then ended too early.
  Result Run(int month, int year, std::string position = "10:28") {
    int shadow = 1, clockRow = 3, status = 99;
    KEYCAL(tk(), month, year, position, kFg, kBg, shadow, clockRow, status);
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
    return {month, year, status};
  }
  // The title row of the calendar on display.
  std::string Title() const { return sim.Text(10, 28, 22); }
  void ThenExpectTitle(const std::string& title) {
    // The title is captured by value, because the step runs later, when the argument may be gone.
    sim.Then([this, title](SimMachine& m) { EXPECT_EQ(Title(), title) << m.ScreenDump(); });
  }
};

TEST_F(KeycalTest, TheMarksInTheLowerBorder) {
  sim.Then([](SimMachine& m) {
    // The text starts in column 33, which puts the left, right, up and down marks in columns 34,
    // 37, 40 and 43, where ClicksOnTheMarks clicks.
    EXPECT_EQ(m.Text(20, 33, 12), std::string(" \x1b  \x1a  \x18  \x19 ")) << m.ScreenDump();
    EXPECT_NE(m.Text(3, 68, 8), "        ") << "the clock runs";
    m.Type("\r");
  });
  const Result r = Run(9, 1991);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.month, 9);
  EXPECT_EQ(r.year, 1991);
}

TEST_F(KeycalTest, PagingByKeys) {
  struct {
    const char* name;
    int month, year;
    std::vector<int16_t> keys;
    // Left and Right turn the month without touching the year: December 1991 goes to January 1991.
    // Up and Down change the year and stop at 9999 and 0 with the error tone.
    int monthAfter, yearAfter;
    bool errorTones;
  } cases[] = {
      {"Right in December", 12, 1991, {key::Right}, 1, 1991, false},
      {"Left in January", 1, 1991, {key::Left}, 12, 1991, false},
      {"Up and Down", 6, 1991, {key::Up, key::Up, key::Down}, 6, 1992, false},
      {"Down at year 0", 3, 0, {key::Down}, 3, 0, true},
      {"Up above 9999", 3, 9999, {key::Up}, 3, 9999, true},
      {"another key", 3, 1991, {'x'}, 3, 1991, true},
      {"an extended key", 3, 1991, {key::F1}, 3, 1991, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.speaker.notes.clear();
    for (int16_t k : c.keys) sim.ThenKey(k);
    sim.ThenKey(key::Enter);
    const Result r = Run(c.month, c.year);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.month, c.monthAfter);
    EXPECT_EQ(r.year, c.yearAfter);
    EXPECT_EQ(Sounded(1500), c.errorTones);
  }
}

TEST_F(KeycalTest, ClicksOnTheMarks) {
  sim.ThenClick(20, 37);  // right arrow
  ThenExpectTitle(" October         1991 ");
  sim.ThenClick(20, 34);  // left arrow
  sim.ThenClick(20, 34);
  ThenExpectTitle(" August          1991 ");
  sim.ThenClick(20, 40);  // up arrow
  sim.ThenClick(20, 43);  // down arrow
  sim.ThenClick(20, 43);
  ThenExpectTitle(" August          1990 ");
  // Checked as a step of its own, before the misplaced clicks below sound the tone.
  sim.Then([this](SimMachine& m) { EXPECT_FALSE(Sounded(1500)); });
  sim.ThenClick(20, 35);  // beside a mark on its row
  sim.ThenClick(5, 5);    // far from the marks
  sim.Then([this](SimMachine& m) {
    EXPECT_TRUE(Sounded(1500));
    EXPECT_EQ(Title(), " August          1990 ") << "nothing moved";
  });
  sim.ThenClick(2, 70, MouseDriver::Right);
  const Result r = Run(9, 1991);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.month, 8);
  EXPECT_EQ(r.year, 1990);
}

TEST_F(KeycalTest, TodayIsMarkedAgainAfterPagingBack) {
  sim.ThenKey(key::Right);
  sim.ThenKey(key::Left);
  sim.ThenKey(key::Esc);
  Run(7, 1995);
  int marks = 0;
  // One tone when July 1995 opens and one when paging returns to it; August adds none.
  for (const SimSpeaker::Note& n : sim.speaker.notes) marks += n.frequency == 600;
  EXPECT_EQ(marks, 2);
}

TEST_F(KeycalTest, AColumnOffTheScreenIsCorrected) {
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(2, 30, 10), " September") << m.ScreenDump();
    // The lower border lies ten rows below the title and the left mark six columns in from its
    // start, so a title at 2:30 puts the mark at 12:36.
    EXPECT_EQ(m.Text(12, 36, 1), "\x1b");
    m.Type("\r");
  });
  int month = 9, year = 1991, shadow = 0, clockRow = 0, status = 99;
  std::string position = ":95";
  KEYCAL(tk(), month, year, position, kFg, kBg, shadow, clockRow, status);
  EXPECT_EQ(position, "02:030");
}

TEST_F(KeycalTest, BadMonthOrYearShowsNothing) {
  for (auto [month, year, status] : {std::tuple{0, 1991, -2}, {13, 1991, -2}, {1, -5, -3}}) {
    // No step is queued, so KEYCAL has to refuse the date before it waits for input.
    EXPECT_EQ(Run(month, year).status, status);
  }
  EXPECT_EQ(sim.FindRow("S  M  T"), 0);
}

TEST_F(KeycalTest, ShowCalendarOpensAtTodaysMonth) {
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(10, 28, 22), " July            1995 ") << m.ScreenDump();
    EXPECT_NE(m.RowText(25).find("Month: \x1b \x1a   Year: \x18 \x19           ESC or right button to continue"),
              std::string::npos);
    EXPECT_EQ(m.Text(20, 34, 1), "\x1b");
    EXPECT_EQ(m.Text(20, 43, 1), "\x19");
    EXPECT_EQ(m.Attr(14, 29), kNormal) << "the menu-bar colours";
    m.Key(key::Esc);
  });
  ShowCalendar(tk());
  EXPECT_TRUE(sim.ScriptDone());
  EXPECT_EQ(sim.FindRow("S  M  T"), 0) << "an empty screen afterwards";
}

}  // namespace
