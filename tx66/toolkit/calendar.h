#pragma once
// The month calendar: CALENDAR draws one month in a framed window, KEYCAL pages
// through months and years with the arrow keys or clicks on the arrow marks,
// and ShowCalendar opens it at the current month. They know nothing of the
// program's settings and sound their few tones whatever the sound setting.
#include <string>

#include "tx66/toolkit/toolkit.h"

// What CALENDAR and KEYCAL answer in status.
namespace calendar {
constexpr int Done = 0;        // drawn; for KEYCAL: ended with ENTER
constexpr int Escaped = -1;    // KEYCAL ended with ESC or the right button
constexpr int BadMonth = -2;   // the month is not within 1 to 12: nothing drawn
constexpr int BadYear = -3;    // the year is below 0: nothing drawn
constexpr int LastYear = 9999;  // Up goes no further (the title row fits four digits)
}  // namespace calendar

// Draws the month of the year in a window of 10 rows by 22 columns, today's
// day reversed (with a short tone and a pause). position is a screen quadrant
// "0" to "4", or "row:col" for the interior's top left, which is corrected and
// rewritten as "0<row>:0<col>" ("12:" becomes "012:02"). shadow may be reset.
void CALENDAR(Toolkit& tk, int& month, int& year, std::string& position, int fg, int bg, int& shadow,
              int& status);

// CALENDAR with the arrow marks in its lower border: Left and Right page
// through the months, Up and Down through the years, by key or by a left click
// on a mark; ENTER (status Done) or ESC and the right button (status Escaped)
// end it, with the month and year on display in the caller's variables. A
// non-zero clockRow keeps the time of day shown on that row.
void KEYCAL(Toolkit& tk, int& month, int& year, std::string& position, int fg, int bg, int& shadow,
            int& clockRow, int& status);

// The calendar at today's month in the middle of an empty screen, for the
// call timer and the utilities menu; the screen is left empty.
void ShowCalendar(Toolkit& tk);
