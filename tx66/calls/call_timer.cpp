// The call timer: the timing display with its one-minute beeper, and the timer
// menu and its actions.
#include "tx66/calls/call_timer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "formats/log_line.h"
#include "platform/keys.h"
#include "tx66/log/call_log.h"
#include "tx66/printing/printing.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/calendar.h"
#include "tx66/toolkit/menu123.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/text.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int64_t kDay = 86400;
// Between two readings the time of day moves on as the steady clock does, but
// for the whole seconds it is read in and the steady clock's slewing (at most
// a thousandth); a step that differs by more is the system clock being set.
constexpr double kClockSetSeconds = 2;
constexpr double kSlewPerSecond = 0.001;

// The words of the timer menu, as MENU123 answers them.
enum Word { Cancelled = 0, Beep = 1, DisplayLog = 2, Continue = 3, Calendar = 4, Note = 5, Stop = 6, Log = 7,
            Quit = 8 };

// The timing window and its lines.
constexpr int kTop = 21, kLeft = 5, kBottom = 24, kRight = 50;
constexpr int kLabelCol = 13, kValueCol = 31;
constexpr int kDateRow = 21, kStartRow = 22, kPresentRow = 23, kElapsedRow = 24;
// The title band's row of the date and the clock.
constexpr int kBandRow = 3;
// Today's date on the title band, and the timer's state line: black on light grey.
constexpr int kBlack = 0, kLightGrey = 7;
constexpr int kBlackOnGrey = kLightGrey * 16 + kBlack;
// The menu bar, its explanation row and the timer's state line below it.
constexpr int kMenuRow = 7, kExplanationRow = 8, kStateRow = 9;

// The state of one call of the timer.
struct Call {
  std::string configPath, name, phone;
  // The start's date and time as shown and logged.
  std::string startDate, startTime;
  // The length in whole seconds at the last reading of the clocks, and that
  // reading: the time of day's whole seconds and the steady clock.
  int64_t counted = 0;
  int64_t readSecond = 0;
  double readSteady = 0;
  std::string ElapsedText = "00:00:00";
  std::string lastTime;  // the system time at the last display update
  int64_t lastElapsed = -1;
  int64_t minutesBeeped = 0;  // the whole minutes of the call the beeper has marked
  bool stopped = false;
  int choice = Note;
  int NoteCount = 0;
};

// Puts the sound setting back as it was when the timer started, however it ends.
class SavedSound {
 public:
  explicit SavedSound(int16_t& sound) : sound_(sound), saved_(sound) {}
  ~SavedSound() { sound_ = saved_; }
  SavedSound(const SavedSound&) = delete;
  SavedSound& operator=(const SavedSound&) = delete;

 private:
  int16_t& sound_;
  int16_t saved_;
};

Call StartCall(Program& p, const std::string& configPath, const std::string& name, const std::string& phone) {
  Clock& clock = p.m.Time();
  Call c;
  c.configPath = configPath;
  c.name = name;
  c.phone = phone;
  c.startDate = clock.Date();
  c.startTime = clock.Time();
  c.readSecond = std::max<long>(calllog::SecondsOf(c.startTime), 0);
  c.readSteady = clock.Steady();
  return c;
}

// Counts the call on to the present time `now` (as shown) and answers its
// length in whole seconds: the whole seconds of the time of day from the
// start's to now's, so that Elapsed is always Present Time minus Start time,
// across midnight too. Where the system clock was set between two readings
// (by hand, or for daylight-saving time) the steady clock's seconds count
// instead, so that a clock set back or forward neither changes the count nor
// makes it negative. A call of more than a day turns over to 00:00:00, as its
// times of day do.
int64_t CountElapsed(Program& p, Call& c, const std::string& now) {
  const int64_t second = std::max<long>(calllog::SecondsOf(now), 0);
  const double steady = p.m.Time().Steady();
  const double passed = std::max(steady - c.readSteady, 0.0);
  int64_t step = ((second - c.readSecond) % kDay + kDay) % kDay;
  if (std::abs(static_cast<double>(step) - passed) > kClockSetSeconds + kSlewPerSecond * passed)
    step = std::llround(passed);
  c.counted += step;
  c.readSecond = second;
  c.readSteady = steady;
  return c.counted % kDay;
}

std::string HoursMinutesSeconds(int64_t e) {
  const int64_t h = e / 3600, m = e % 3600 / 60, s = e % 60;
  return TwoDigits(static_cast<double>(h)) + ":" + TwoDigits(static_cast<double>(m)) + ":" +
         TwoDigits(static_cast<double>(s));
}

// One pass of the display update: the present time and the length when either
// has changed, and the beeper when a new minute of the call has begun.
void UpdateDisplay(Program& p, Call& c) {
  const ColourVariables& colours = p.tk.Colours();
  SetPrintColours(p.tk, colours.HighlightFore, colours.WindowBack);
  const std::string now = p.m.Time().Time();
  const int64_t e = CountElapsed(p, c, now);
  if (now == c.lastTime && e == c.lastElapsed) return;
  c.lastTime = now;
  c.lastElapsed = e;
  ShowCursor(p.tk, false);
  Locate(p.tk, kPresentRow, kValueCol);
  Print(p.tk, TimeText(now));
  c.ElapsedText = HoursMinutesSeconds(e);
  Locate(p.tk, kElapsedRow, kValueCol);
  Print(p.tk, c.ElapsedText);
  // Whenever the count of whole minutes moves on, so that a pass that misses
  // second 0 still beeps; never at 00:00:00.
  const int64_t minutes = e / 60;
  if (minutes != c.minutesBeeped) {
    if (minutes > 0) ToneLow(p.tk);
    c.minutesBeeped = minutes;
  }
}

// The timing window with its four lines, every value drawn at once.
void DrawTiming(Program& p, Call& c) {
  Toolkit& tk = p.tk;
  const ColourVariables& colours = tk.Colours();
  int style = 2, explode = 0, shadow = 0;
  MAKEWIND(tk, kTop, kLeft, kBottom, kRight, style, colours.WindowFore, colours.WindowBack, explode, shadow,
           "TIMING CALL  ESC or MOUSE BUTTON to STOP");
  SetPrintColours(tk, kBlack, kLightGrey);
  Locate(tk, kBandRow, 3);
  Print(tk, DateText(p.m.Time().Date()));
  SetPrintColours(tk, colours.HighlightFore, colours.WindowBack);
  Locate(tk, kDateRow, kLabelCol);
  Print(tk, "Date:             " + c.startDate);
  Locate(tk, kStartRow, kLabelCol);
  Print(tk, "Start time:       " + TimeText(c.startTime));
  Locate(tk, kPresentRow, kLabelCol);
  Print(tk, "Present Time: ");
  Locate(tk, kElapsedRow, kLabelCol);
  Print(tk, "Elapsed:      ");
  c.lastTime.clear();
  c.lastElapsed = -1;
  // The beeper marks the minutes that begin while the display is up: those
  // that passed while the menu or another screen was shown are not beeped
  // when it comes back.
  c.minutesBeeped = CountElapsed(p, c, p.m.Time().Time()) / 60;
  tk.clockShown.clear();
}

// The timing display until a key other than ENTER or a mouse button.
void TimeCall(Program& p, Call& c) {
  DrawTiming(p, c);
  int left = 0, right = 0;
  MousePressCounts(p.tk, left, right);
  for (;;) {
    CLOCK(p.tk, kBandRow);
    UpdateDisplay(p, c);
    const std::optional<KeyStroke> key = ReadKey(p.tk);
    left = right = 0;
    MousePressCounts(p.tk, left, right);
    const bool enter = key && KeyCodeOf(*key) == key::Enter;
    if (!enter && (key || left != 0 || right != 0)) return;
    // The clock and the length both turn over with the second of the time of day.
    if (!key) p.m.Idle(UntilNextSecond(p.tk));
  }
}

// The timer menu; the word chosen goes to choice, Cancelled when it was left.
void TimerMenu(Program& p, Call& c) {
  Toolkit& tk = p.tk;
  const ColourVariables& colours = tk.Colours();
  WaitMouseRelease(tk);
  FastPrint(tk, std::string(" Timer is ") + (c.stopped ? "OFF" : "ON "), kStateRow, 1, kBlackOnGrey);
  const std::array<std::string, 8> explanations = {
      std::string("Toggle the 1 minute Beeper and continue timing. Beeper now ") + (tk.SoundOn() ? "ON. " : "OFF."),
      "Show old log entries",
      "Continue timing this call (restart timer as if it had not been stopped)",
      "Display a calendar",
      "Make notes about this call",
      "Stop the timer",
      "Stop timing this call and log the information",
      "Cancel timing and return to main menu without logging"};
  std::string words = "BEEP DISPLAY_LOG CONTINUE CALENDAR NOTE STOP-TIMING LOG QUIT";
  int count = 0;
  MENU123(tk, words, kMenuRow, colours.MenuBarFore, colours.MenuBarBack, count, explanations, c.choice, kBandRow);
  int style = 0, explode = 0, shadow = 0;
  MAKEWIND(tk, kExplanationRow, 2, kExplanationRow, 79, style, colours.WindowFore, colours.PanelBack, explode,
           shadow, "");
}

// Another screen over the timer's, and the timer's back afterwards.
template <typename F>
void OverTheScreen(Program& p, F show) {
  ScreenImage saved;
  SaveScreen(p.tk, 0, saved);
  show();
  RestoreScreen(p.tk, 0, saved);
}

// Carries out the word chosen; answers true when the timer ends.
bool Act(Program& p, Call& c) {
  int16_t& sound = p.Configuration.SoundOn;
  switch (c.choice) {
    case Beep:
      sound = sound == 0 ? 1 : 0;
      return false;
    case DisplayLog:
      OverTheScreen(p, [&] { PrintMenu(p, c.configPath, -1); });
      return false;
    case Continue:
      c.stopped = false;
      return false;
    case Calendar:
      OverTheScreen(p, [&] { ShowCalendar(p.tk); });
      return false;
    case Note:
      EnterLogNote(p, c.NoteCount);
      return false;
    case Stop:
      c.stopped = true;
      return false;
    case Log:
      WriteLogEntry(p, c.configPath, c.startDate, c.startTime, c.ElapsedText, c.name, c.phone, c.NoteCount);
      return true;
    case Quit:
      return true;
    default:
      c.choice = -1;
      return false;
  }
}

}  // namespace

void CallTimer(Program& p, const std::string& configPath, const std::string& name, const std::string& phone) {
  SavedSound sound(p.Configuration.SoundOn);
  Call c = StartCall(p, configPath, name, phone);
  for (;;) {
    if (c.choice < 0) c.choice = Quit;
    else if (!c.stopped) TimeCall(p, c);
    TimerMenu(p, c);
    if (Act(p, c)) break;
  }
  p.m.Files().Close(CallLogChannel);
}
