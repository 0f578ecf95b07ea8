#pragma once
// The toolkit's context: the machine it draws on and reads from, the few program
// settings it looks at (through a view the program fills), the console print
// state, the shared insert/overtype mode, and the program-wide error convention.
// Every toolkit operation takes it first.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>

#include "formats/version.h"
#include "platform/machine.h"

// A saved 80 x 25 screen, each cell exactly as in video memory.
using ScreenImage = std::array<uint16_t, VideoMemory::Cells>;

// The thirteen colour numbers every screen uses (derived by SetColours).
struct ColourVariables {
  int16_t WindowFore = 15;
  int16_t WindowBack = 1;
  int16_t HighlightFore = 14;
  int16_t QuestionBack = 7;
  int16_t MenuBarFore = 1;
  int16_t MenuBarBack = 7;
  int16_t ScreenBack = 3;
  int16_t PanelBack = 3;
  int16_t SearchBack = 6;
  int16_t MessageFore = 140;
  int16_t EditFore = 0;
  int16_t EditBack = 3;
  int16_t BlinkFore = 30;
};

// The program settings the toolkit reads. The program points these at its own
// variables; a toolkit used on its own gets the defaults below.
struct SettingsView {
  struct Defaults {
    int16_t SoundOn = 1;
    int16_t UseMono = 0;
    int16_t ColourDisplay = -1;
    ColourVariables Colours;
    std::string ProgramVersion = TeloxVersion;
  };
  Defaults defaults;

  const int16_t* SoundOn = &defaults.SoundOn;
  const int16_t* UseMono = &defaults.UseMono;
  const int16_t* ColourDisplay = &defaults.ColourDisplay;
  const ColourVariables* Colours = &defaults.Colours;
  const std::string* ProgramVersion = &defaults.ProgramVersion;

  SettingsView() = default;
  SettingsView(const SettingsView&) = delete;
  SettingsView& operator=(const SettingsView&) = delete;
};

// --- the error convention ---

// A fatal error: main() restores the terminal and names the error.
struct FatalError {
  int16_t number;
};
// The program ends (Quit, or "Quit" in the drive-not-ready dialog).
struct ProgramExit {};
// "Try again": main() builds a new program and starts over.
struct RestartProgram {};

// The set of error numbers the trap in force catches.
class ErrorTrap {
 public:
  // The general trap: 24 and 52 to 76.
  static ErrorTrap General();
  static ErrorTrap Only(std::initializer_list<int> numbers);
  bool Catches(int number) const;

 private:
  std::set<int> numbers_;
};

// The cursor-based console print state: current colours (foreground 0-31, 16 + c
// is c blinking; background 0-7).
struct ConsoleState {
  int fore = 7;
  int back = 0;
  // The text window: the rows PrintLine and ClearTextWindow work in, and
  // which scroll up when a line is written past the last one.
  int windowTop = 1;
  int windowBottom = 25;
};

struct Toolkit {
  explicit Toolkit(Machine& machine) : m(machine) {}
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  Machine& m;
  SettingsView settings;
  ConsoleState console;

  // Number of the last error caught by the trap in force; 0 = none.
  int16_t ErrorNumber = 0;
  ErrorTrap trap = ErrorTrap::General();

  // Insert (true) or overtype for every text field, kept for the whole run.
  bool InsertMode = true;
  // The mouse-present flag, set by every MouseInit.
  int16_t mousePresent = 0;
  // The time-of-day text CLOCK showed last.
  std::string clockShown;
  // TOKEN's text being split and where its next scan starts (1-based).
  std::string tokenText;
  size_t tokenPos = 1;
  // What the program looks at each time a screen polls the keyboard (an
  // incoming call on the modem line), unless a WatchPause is in force.
  std::function<void()> WhileWaiting;
  int watchPauses = 0;
  bool watching = false;  // WhileWaiting runs now

  // Settings shortcuts.
  bool SoundOn() const { return *settings.SoundOn != 0; }
  bool MonochromeScheme() const { return *settings.ColourDisplay == 0 || *settings.UseMono != 0; }
  const ColourVariables& Colours() const { return *settings.Colours; }
};

// WhileWaiting left alone for the lifetime of the guard: for a screen that
// reads the modem line itself (dialing) or works on the selection (the timer).
class WatchPause {
 public:
  explicit WatchPause(Toolkit& tk) : tk_(tk) { ++tk_.watchPauses; }
  ~WatchPause() { --tk_.watchPauses; }
  WatchPause(const WatchPause&) = delete;
  WatchPause& operator=(const WatchPause&) = delete;

 private:
  Toolkit& tk_;
};

// Hands an operation's error number to the trap in force: 0 does nothing, a
// trapped number is stored in ErrorNumber, any other throws FatalError.
void Trap(Toolkit& tk, int number);
// One operation under the trap in force, on its own: ErrorNumber is cleared,
// the operation's error number handed to the trap, and the number trapped
// answered (0 when the operation succeeded). A number the trap does not catch
// throws FatalError as with Trap.
int16_t Trapped(Toolkit& tk, int number);

// Puts another trap in force for the lifetime of the guard.
class LocalTrap {
 public:
  LocalTrap(Toolkit& tk, ErrorTrap trap) : tk_(tk), saved_(tk.trap) { tk.trap = trap; }
  ~LocalTrap() { tk_.trap = saved_; }
  LocalTrap(const LocalTrap&) = delete;
  LocalTrap& operator=(const LocalTrap&) = delete;

 private:
  Toolkit& tk_;
  ErrorTrap saved_;
};
