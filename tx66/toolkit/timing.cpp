// Waiting (WAIT, which ESC or the right button can end, and the plain DELAY) and
// the running time of day on the title band (CLOCK).
#include "tx66/toolkit/timing.h"

#include <cmath>

#include "platform/keys.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/text.h"

namespace {
constexpr double kDay = 86400;
}  // namespace

double SecondsSince(Toolkit& tk, double start) {
  double now = tk.m.Time().TimeOfDay();
  if (now < start) now += kDay;
  return now - start;
}

void WAIT(Toolkit& tk, double& seconds, int& escaped) {
  escaped = 0;
  if (seconds <= 0 || seconds > 86399) seconds = 1;
  double start = tk.m.Time().TimeOfDay();

  // A click that opened this wait, or a button still held from it, must not end it.
  int present = 0;
  MouseInit(tk, present);
  DELAY(tk, 0.1);
  int left = 0, right = 0;
  MousePressCounts(tk, left, right);
  WaitMouseRelease(tk);

  for (;;) {
    if (SecondsSince(tk, start) >= seconds) return;
    left = right = 0;
    MousePressCounts(tk, left, right);
    if (right) {
      escaped = -1;
      return;
    }
    std::optional<KeyStroke> key = ReadKey(tk);
    if (key && KeyCodeOf(*key) == key::Esc) {
      escaped = -1;
      return;
    }
    // Other keys are swallowed and left presses ignored.
    if (!key && !left) tk.m.Idle(seconds - SecondsSince(tk, start));
  }
}

// Waits until the time of day has moved on by `seconds`, across midnight too.
// The elapsed time is counted from the start, so a target just before midnight
// that the last tick of the day jumps over still ends the wait.
void DELAY(Toolkit& tk, double seconds) {
  double start = tk.m.Time().TimeOfDay();
  for (double passed; (passed = SecondsSince(tk, start)) < seconds;) tk.m.Idle(seconds - passed);
}

double UntilNextSecond(Toolkit& tk) {
  const double now = tk.m.Time().TimeOfDay();
  return std::floor(now) + 1 - now;
}

void CLOCK(Toolkit& tk, int row) {
  std::string now = tk.m.Time().Time();
  if (now == tk.clockShown) return;
  tk.clockShown = now;
  Locate(tk, row, 68);
  SetPrintColours(tk, 0, 7);
  Print(tk, TimeText(now));
}
