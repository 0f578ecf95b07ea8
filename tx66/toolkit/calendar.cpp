// The month calendar: the placement of its window, the weekday of the first of
// a month, the drawing of one month with today's mark, and the paging loop.
#include "tx66/toolkit/calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

const std::array<const char*, 12> kMonthNames = {"January  ", "February ", "March    ", "April    ",
                                                 "May      ", "June     ", "July     ", "August   ",
                                                 "September", "October ",  "November", "December"};
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The window interior is 10 rows by 22 columns; the weeks fill its last six.
constexpr int kHeight = 10, kWidth = 22;
constexpr int kFirstWeekRow = 4;
constexpr unsigned char kDoubleLine = 205;
// A quadrant's centre lies this far below and right of the interior's top left.
constexpr int kQuadrantRows = 4, kQuadrantCols = 12;

// Today's mark: a 600 Hz tone of 0.3 clock ticks, then a pause of 0.6 seconds.
constexpr double kMarkFrequency = 600;
constexpr double kMarkSeconds = 0.3 / Clock::TicksPerSecond;
constexpr double kMarkPause = 0.6;

// KEYCAL polls the mouse every 0.1 second.
constexpr double kMousePoll = 0.1;

// The arrow marks in the lower border: their characters and their offsets from
// the window's left column.
constexpr unsigned char kLeftArrow = 27, kRightArrow = 26, kUpArrow = 24, kDownArrow = 25;
struct Mark {
  int offset;
  int16_t key;
};
constexpr std::array<Mark, 4> kMarks = {
    {{6, key::Left}, {9, key::Right}, {12, key::Up}, {15, key::Down}}};
constexpr int kMarksOffset = 5;

// A click beside the marks: no key.
constexpr int16_t kBeside = ' ';

// The quotient rounded towards minus infinity, also for negative values.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool LeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

// The weekday of the first of the month, 0 = Sunday.
int FirstWeekday(int month, int year) {
  const int64_t a = 365LL * year + FloorDiv(year - 1, 4);
  const int64_t c = FloorDiv(year - 1, 100);
  const int64_t b = c - FloorDiv(c, 4);
  int64_t d = 0;
  for (int m = 1; m < month; ++m) d += kMonthDays[m - 1];
  int64_t e = a - b + d + 1;
  if (LeapYear(year) && month > 2) ++e;
  return static_cast<int>(e + 6 + 7 * FloorDiv(-e, 7));
}

// A position's number rounded, kept within a range where rounding is defined.
int Rounded(double v) { return RoundHalfEven(std::clamp(v, -1e6, 1e6)); }

struct Place {
  int top, left;
};

// The window's top left from the position text, which is rewritten in its
// normal form "0<row>:0<col>" when it gives a row and a column; `emptyRow`
// stands for a row left out before the ":".
Place PlaceCalendar(Toolkit& tk, std::string& position, const char* emptyRow) {
  if (position.find(':') == std::string::npos) {
    int quadrant = Rounded(Val(position, NumberSyntax::WithExponent));
    if (quadrant < 0 || quadrant > 4) quadrant = 0;
    int row = 0, col = 0;
    SETQUAD(tk, quadrant, row, col, 0, 0);
    return {row - kQuadrantRows, col - kQuadrantCols};
  }
  std::string s = Trim(position);
  if (s.front() == ':') s = emptyRow + s;
  const size_t colon = s.find(':');
  int row = Rounded(Val(s.substr(0, colon), NumberSyntax::WithExponent));
  if (row < 1 || row > 24) row = 2;
  if (colon + 1 == s.size()) s += "00";
  int col = Rounded(Val(s.substr(colon + 1), NumberSyntax::WithExponent));
  if (col < 1) col = 2;
  if (col > 80) col = 30;
  position = "0" + std::to_string(row) + ":0" + std::to_string(col);
  return {row, col};
}

// Today's month, day and year from the system date.
struct Today {
  int month, day, year;
};
Today TodayFrom(const std::string& date) {
  return {static_cast<int>(Val(date.substr(0, 2))), static_cast<int>(Val(date.substr(3, 2))),
          static_cast<int>(Val(date.size() > 6 ? date.substr(6) : std::string()))};
}

// The short tone and the pause that follow today's mark, then the keys typed
// meanwhile are dropped. The pause also ends when the time of day passes
// midnight.
void MarkToday(Toolkit& tk) {
  tk.m.Sound().Tone(kMarkFrequency, kMarkSeconds);
  const double start = tk.m.Time().TimeOfDay();
  for (double passed; (passed = std::fabs(tk.m.Time().TimeOfDay() - start)) < kMarkPause;)
    tk.m.Idle(kMarkPause - passed);
  tk.m.Keys().Flush();
}

// The title row, the double line and the weekday letters.
void DrawHeading(Toolkit& tk, const Place& at, int month, int year, int fg, int bg) {
  const std::string name = kMonthNames[month - 1];
  const int right = at.left + kWidth - 1;
  const int blanks = right - static_cast<int>(name.size()) - at.left - 6;
  SetPrintColours(tk, fg, bg);
  Locate(tk, at.top, at.left);
  Print(tk, " " + name + std::string(std::max(blanks, 0), ' ') + NumberText(year));
  Locate(tk, at.top + 1, at.left);
  Print(tk, std::string(kWidth, static_cast<char>(kDoubleLine)));
  Locate(tk, at.top + 2, at.left + 1);
  Print(tk, "S  M  T  W  T  F  S");
}

// The week rows; answers true when today is among the days drawn.
bool DrawWeeks(Toolkit& tk, const Place& at, int month, int year, int fg, int bg) {
  const int normal = (bg & 7) * 16 + fg;
  const int reverse = (fg & 7) * 16 + bg;
  const int bottom = at.top + kHeight - 1;
  for (int r = at.top + kFirstWeekRow; r <= bottom; ++r) FastPrint(tk, std::string(kWidth - 1, ' '), r, at.left, normal);

  const Today today = TodayFrom(tk.m.Time().Date());
  const int days = kMonthDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  const int first = FirstWeekday(month, year);
  bool todayShown = false;
  int k = 1;
  for (int r = at.top + kFirstWeekRow; r <= bottom; ++r) {
    for (int weekday = 0; weekday < 7; ++weekday, ++k) {
      const int day = k - first;
      if (day < 1 || day > days) continue;
      const bool isToday = day == today.day && month == today.month && year == today.year;
      todayShown = todayShown || isToday;
      FastPrint(tk, std::to_string(day), r, at.left + 1 + 3 * weekday, isToday ? reverse : normal);
    }
  }
  return todayShown;
}

bool CheckMonthAndYear(int month, int year, int& status) {
  status = calendar::Done;
  if (month < 1 || month > 12) status = calendar::BadMonth;
  else if (year < 0) status = calendar::BadYear;
  return status == calendar::Done;
}

// The arrow marks in the window's lower border, in the current colours.
void DrawMarks(Toolkit& tk, const Place& at) {
  const std::string marks = {' ', static_cast<char>(kLeftArrow), ' ', ' ', static_cast<char>(kRightArrow),
                             ' ', ' ', static_cast<char>(kUpArrow), ' ', ' ', static_cast<char>(kDownArrow), ' '};
  Locate(tk, at.top + kHeight, at.left + kMarksOffset);
  Print(tk, marks);
}

bool ButtonHeld(Toolkit& tk) {
  int buttons = 0, x = 0, y = 0;
  MouseGetState(tk, buttons, x, y);
  return buttons != 0;
}

// The key a mouse button gives while the calendar waits: ESC for the right
// button, the arrow of the mark under the pointer for the left one (a blank
// beside the marks), nothing when no button was pressed or is held.
std::optional<int16_t> MouseKey(Toolkit& tk, const Place& at) {
  int left = 0, right = 0, buttons = 0, x = 0, y = 0;
  MousePressCounts(tk, left, right);
  MouseGetState(tk, buttons, x, y);
  if (right != 0 || buttons == 2) return key::Esc;
  if (left == 0 && buttons != 1) return std::nullopt;
  const int row = y / 8 + 1, col = x / 8 + 1;
  if (row != at.top + kHeight) return kBeside;
  for (const Mark& m : kMarks)
    if (col == at.left + m.offset) return m.key;
  return kBeside;
}

}  // namespace

void CALENDAR(Toolkit& tk, int& month, int& year, std::string& position, int fg, int bg, int& shadow,
              int& status) {
  if (!CheckMonthAndYear(month, year, status)) return;
  const Place at = PlaceCalendar(tk, position, "01");
  int style = 4, explode = 0;
  MAKEWIND(tk, at.top, at.left, at.top + kHeight - 1, at.left + kWidth - 1, style, fg, bg, explode, shadow, "");
  DrawHeading(tk, at, month, year, fg, bg);
  if (DrawWeeks(tk, at, month, year, fg, bg)) MarkToday(tk);
}

void KEYCAL(Toolkit& tk, int& month, int& year, std::string& position, int fg, int bg, int& shadow,
            int& clockRow, int& status) {
  if (!CheckMonthAndYear(month, year, status)) return;
  int present = 0;
  MouseInit(tk, present);
  DELAY(tk, kMousePoll);
  if (present) WaitMouseRelease(tk);
  // The column is corrected as CALENDAR corrects it, so the marks stay on the
  // screen. The pointer is not confined to the marks: a terminal's mouse has no
  // pointer to hold, and a click far from them must not count as one on them.
  const Place at = PlaceCalendar(tk, position, "02");

  bool redraw = true;
  for (;;) {
    if (redraw) {
      CALENDAR(tk, month, year, position, fg, bg, shadow, status);
      DrawMarks(tk, at);
      MouseShow(tk);
      redraw = false;
    }
    if (clockRow != 0) CLOCK(tk, clockRow);
    std::optional<int16_t> code;
    if (present) {
      // A button held on a mark repeats its step at the polling pace; with
      // no button held the pass waits for input or the clock's next second.
      if (ButtonHeld(tk)) DELAY(tk, kMousePoll);
      code = MouseKey(tk, at);
    }
    if (!code) {
      std::optional<KeyStroke> key = ReadKey(tk);
      tk.m.Keys().Flush();
      if (key) code = KeyCodeOf(*key);
    }
    if (!code) {
      tk.m.Idle(clockRow != 0 ? UntilNextSecond(tk) : Machine::NoDeadline);
      continue;
    }
    if (*code == key::Enter || *code == key::Esc) {
      status = *code == key::Enter ? calendar::Done : calendar::Escaped;
      break;
    }
    redraw = true;
    if (*code == key::Right) {
      month = month == 12 ? 1 : month + 1;
    } else if (*code == key::Left) {
      month = month == 1 ? 12 : month - 1;
    } else if (*code == key::Up && year < calendar::LastYear) {
      ++year;
    } else if (*code == key::Down && year > 0) {
      --year;
    } else {
      ErrorTones(tk);
      redraw = false;
    }
  }
  MouseHide(tk);
}

void ShowCalendar(Toolkit& tk) {
  const std::string date = tk.m.Time().Date();
  const Today today = TodayFrom(date);
  int month = today.month, year = today.year;
  NewScreen(tk);
  const std::string arrows = std::string("Month: ") + static_cast<char>(kLeftArrow) + " " +
                             static_cast<char>(kRightArrow) + "   Year: " + static_cast<char>(kUpArrow) + " " +
                             static_cast<char>(kDownArrow) + "    ";
  StatusLine(tk, arrows + "       ESC or right button to continue");
  std::string position = "10:28";
  int shadow = 1, clockRow = 3, status = 0;
  KEYCAL(tk, month, year, position, tk.Colours().MenuBarFore, tk.Colours().MenuBarBack, shadow, clockRow, status);
  NewScreen(tk);
}
