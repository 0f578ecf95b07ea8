// Dialing: the dialing window, the wait for the modem's answers and what each
// answer means, the data-connection hang-up, and the redial countdown.
#include "tx66/modem/dialing.h"

#include <cstdio>
#include <optional>

#include "platform/keys.h"
#include "tx66/modem/modem.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {
constexpr int kMessageRow = 17;
constexpr int kMessageCol = 21;
constexpr int kMessageWidth = 40;
constexpr int kRedialWidth = 39;  // the redial messages
constexpr int kCountCol = 42;     // the redial count, after "Delay until re-dial:"
constexpr int kMaxTries = 25;
// One count of the countdown polls for 17 ticks of the clock, then shows the
// count and pauses 0.1 s: about a second.
constexpr double kCountPolls = 17 / Clock::TicksPerSecond;
constexpr double kAnswerQuiet = 0.5;  // the silence that ends a modem answer

// What ended a wait: the modem's answer, a key, mouse presses.
struct Waited {
  std::string answer;
  std::optional<KeyStroke> key;
  int left = 0;
  int right = 0;

  bool Ended() const { return key || !answer.empty() || left != 0 || right != 0; }
  // ESC or the right button: the user wants the call timed and logged.
  bool LogCall() const { return (key && KeyCodeOf(*key) == key::Esc) || right != 0; }
};

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// A voice call that is up: the far end answered a call of a softphone or a
// mobile-network modem ("VCON"). The call is the user's, on that phone.
bool VoiceCallUp(const std::string& answer) { return Has(answer, "VCON"); }
// The end of a call that the far end never answered, as it may come after
// "RINGING" (a softphone's far end rejecting a ringing call).
bool CallFailed(const std::string& answer) { return Has(answer, "BUSY") || Has(answer, "NO "); }

void Colours(Program& p, int fore, int back) { SetPrintColours(p.tk, fore, back); }

// A message on the window's bottom line, cut to its width so that a long modem
// answer never runs over the frame.
void Message(Program& p, const std::string& text, int width = kMessageWidth) {
  PrintAt(p.tk, text.substr(0, static_cast<std::size_t>(width)), kMessageRow, kMessageCol, width);
}

// One poll cycle: the clock, the modem's answer, the buttons, one key. A
// modem that has sent nothing gives no answer at once; what it sends later
// wakes the cycle's wait.
void PollCycle(Program& p, Waited& w) {
  CLOCK(p.tk, 3);
  ReadModemAnswer(p, w.answer, kAnswerQuiet, true);
  w.left = w.right = 0;
  MousePressCounts(p.tk, w.left, w.right);
  w.key = ReadKey(p.tk);
}

// Poll cycles until one brings something; with ringing, each cycle begins with
// the alert tones. A cycle waits for input or the clock's next second; while
// the alert sounds, the tones are a modem answer's quiet time apart, as when
// each cycle waited that long for the modem.
void WaitForAnything(Program& p, Waited& w, bool ringing) {
  w.answer.clear();
  for (;;) {
    const bool sounding = ringing && p.tk.SoundOn();
    if (ringing) AlertTones(p.tk);
    PollCycle(p, w);
    if (w.Ended()) return;
    p.m.Idle(sounding ? kAnswerQuiet : UntilNextSecond(p.tk));
  }
}

// The wait for the user while the alert sounds.
void RingWait(Program& p, Waited& w) { WaitForAnything(p, w, true); }

// Stops the modem's dialing with a lone carriage return; the user has the call
// on the handset by now. A voice call that came up goes on as when the user
// pressed ESC at that moment: timed and logged.
int StopDialing(Program& p, const Waited& w) {
  ModemWrite(p, "\r");
  return w.LogCall() || VoiceCallUp(w.answer) ? -1 : 0;
}

// Another computer answered: wait for a key, then escape to command mode
// between two silences and hang up.
int DataConnection(Program& p, Waited& w) {
  const ColourVariables& c = p.tk.Colours();
  Colours(p, c.BlinkFore, c.WindowBack);
  Message(p, "Connected to a computer. Press a key.");
  DrainComInput(p);
  RingWait(p, w);
  std::string hangingUp = " Hanging up...Wait...";
  hangingUp.resize(37, ' ');
  Message(p, hangingUp);
  DELAY(p.tk, 2);
  ModemWrite(p, "+++");
  DELAY(p.tk, 2);
  HangUp(p);
  return 0;
}

// The window of one attempt, with the name, the number and the note.
void DrawAttempt(Program& p, int attempt, const std::string& name, const std::string& phone,
                 const std::string& note) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  StatusLine(tk, "Pick up phone at ring - ESC or right button to log - other key to abort");
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(tk, 10, 20, 17, 60, style, c.WindowFore, c.WindowBack, explode, shadow,
           " - - - D I A L I N G - Try #" + std::to_string(attempt) + " - - - ");
  Colours(p, c.HighlightFore, c.WindowBack);
  const int rows[] = {11, 13, 15};
  const std::string* texts[] = {&name, &phone, &note};
  for (int i = 0; i < 3; ++i) {
    Locate(tk, rows[i], kMessageCol);
    Print(tk, texts[i]->substr(0, kMessageWidth));
  }
  ShowCursor(tk, false);
  Locate(tk, kMessageRow, kMessageCol);
}

// The answers of one attempt: the result when dialing is over, nothing when
// the line was busy or the call went unanswered (a redial may follow).
std::optional<int> AwaitAnswer(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  Waited w;
  bool pending = false;  // an answer the ringing wait brought, still to be looked at
  for (;;) {
    if (!pending) WaitForAnything(p, w, false);
    pending = false;
    if (w.answer.empty()) return StopDialing(p, w);
    if (VoiceCallUp(w.answer)) return StopDialing(p, w);
    // The first word found decides; "TONE" before "NO" makes NO DIALTONE the
    // missing dial tone rather than a busy line.
    const std::string answer = w.answer;
    // A call rejected right after it rang can bring both words in one answer:
    // the rejection decides then.
    const std::size_t ringing = answer.find("RINGING");
    if (ringing != std::string::npos && !CallFailed(answer.substr(ringing))) {
      Colours(p, c.BlinkFore, c.WindowBack);
      Message(p, "RINGING! Pick up phone & press a key");
      RingWait(p, w);
      if (Has(w.answer, "CONNECT")) return DataConnection(p, w);
      // The far end rejected or never answered the ringing call, and nobody
      // pressed anything: that answer decides as any other would.
      if (CallFailed(w.answer) && !w.key && w.left == 0 && w.right == 0) {
        pending = true;
        continue;
      }
      return StopDialing(p, w);
    }
    if (Has(answer, "CONNECT")) return DataConnection(p, w);
    if (Has(answer, "TONE")) {
      Colours(p, c.BlinkFore, c.WindowBack);
      AlertTones(p.tk);
      Message(p, "No dial tone");
      double seconds = 8;
      int escaped = 0;
      WAIT(p.tk, seconds, escaped);
      DrainComInput(p);
      return 0;
    }
    if (Has(answer, "NO") || Has(answer, "BUSY")) {
      Colours(p, c.HighlightFore, c.WindowBack);
      Message(p, "Line is busy or modem timed out");
      ToneHigh(p.tk);
      DELAY(p.tk, 2);
      return std::nullopt;
    }
    // Anything else (first of all the echo of the dial command): show it and
    // go on waiting. What arrived since the answer ended is the next answer
    // (the modem's BUSY right after its echo), so nothing is discarded here.
    Colours(p, c.HighlightFore, c.WindowBack);
    Message(p, "Modem msg: " + answer);
    // A key or a button that came in the same cycle stops the dialing as it
    // would have in a silent one: it is not lost, and a line that keeps
    // sending noise cannot hold the user in this wait.
    if (w.key || w.left != 0 || w.right != 0) return StopDialing(p, w);
  }
}

// A redial's message, a high tone and a pause.
void RedialNotice(Program& p, const std::string& text, double seconds) {
  Message(p, text, kRedialWidth);
  ToneHigh(p.tk);
  DELAY(p.tk, seconds);
}

// The countdown before a redial: true to dial again (the count ran out, 'C' or
// the left button), false when the user cancelled or a call comes in.
bool Countdown(Program& p) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  Colours(p, c.HighlightFore, c.WindowBack);
  Message(p, "Delay until re-dial:", kRedialWidth);
  StatusLine(tk, "Press 'C' or left button to cycle, other key or right button to cancel");
  Colours(p, c.WindowFore, c.WindowBack);
  for (int n = p.Configuration.DemonDelay; n >= 0; --n) {
    // The polls of one count: the line, a key and the buttons, looked at
    // whenever something arrives, until the count's ticks have passed.
    const double start = tk.m.Time().TimeOfDay();
    for (;;) {
      const std::string incoming = p.m.Serial().Read();
      const std::optional<KeyStroke> key = ReadKey(tk);
      if (key && (key->code == 'C' || key->code == 'c')) return true;
      int left = 0, right = 0;
      MousePressCounts(tk, left, right);
      if (left != 0) return true;
      if (key || right != 0) return false;
      if (!incoming.empty()) {
        RedialNotice(p, "Phone is ringing - Demon dialing halted", 3);
        return false;
      }
      const double passed = SecondsSince(tk, start);
      if (passed >= kCountPolls) break;
      p.m.Idle(kCountPolls - passed);
    }
    CLOCK(tk, 3);
    Locate(tk, kMessageRow, kCountCol);
    Colours(p, c.WindowFore, c.WindowBack);
    char count[8];
    std::snprintf(count, sizeof count, "%3d", n);
    Print(tk, count);
    DELAY(tk, 0.1);
  }
  return true;
}
}  // namespace

int DialNumber(Program& p, const std::string& dialCommand, const std::string& name, const std::string& phone,
               const std::string& note) {
  Toolkit& tk = p.tk;
  // The dialing reads the modem's answers itself; a call coming in halts
  // demon dialing as its countdown says.
  WatchPause reading(tk);
  NewScreen(tk);
  StatusLine(tk, "");
  SetPrintColours(tk, tk.Colours().MenuBarFore, tk.Colours().MenuBarBack);
  if (phone.empty()) return 0;

  for (int attempt = 1;;) {
    DrawAttempt(p, attempt, name, phone, note);
    // Answers left from an earlier command must not be taken for this one's.
    tk.ErrorNumber = 0;
    DrainComInput(p);
    ModemWrite(p, dialCommand + phone + "\r");
    if (tk.ErrorNumber != 0) return tk.ErrorNumber;

    if (std::optional<int> result = AwaitAnswer(p)) return *result;
    // Busy or unanswered: dial again when demon dialing is on.
    if (p.Configuration.DemonDelay < 1) return 0;
    if (++attempt > kMaxTries) {
      RedialNotice(p, "Demon dial limit reached", 3);
      return 0;
    }
    if (!Countdown(p)) return 0;
  }
}
