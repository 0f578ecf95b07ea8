#pragma once
// The simulated machine for tests: a virtual clock that only Idle() moves,
// scripted keys and mouse events, scenario steps that run when the program waits
// for input with none pending, recorded tones, a captured printer, and helpers to
// read the screen back.
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

// Thrown when the program waits for input and the script has nothing left.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for input but the script is exhausted") {}
};

class SimKeyboard : public Keyboard {
 public:
  std::optional<KeyStroke> Read() override;
  void Flush() override { queue.clear(); }
  std::deque<KeyStroke> queue;
  bool polledEmpty = false;  // the last read since the last idle found nothing
};

class SimClock : public Clock {
 public:
  double TimeOfDay() override;
  std::string Date() override;
  std::string Time() override;
  // The ticks counted since the machine started, whatever Set() does, and
  // the part of a tick the time stands past the last one.
  double Steady() override { return static_cast<double>(steadyTicks) / TicksPerSecond + pastTick; }
  // Sets the virtual date and time of day. A second that falls between two
  // ticks sets the clock to the tick before it, with the rest in pastTick.
  void Set(int month, int day, int year, int hour, int minute, double second);
  void Tick();  // on to the next clock tick (1/18.2 s)
  int64_t ticks = 0;  // ticks since midnight
  int64_t steadyTicks = 0;  // ticks since the machine started
  // As on a real machine, the time can stand between two ticks: the time of
  // day counts the whole ticks (as the PC's timer does), while the system
  // time and the steady clock are this many seconds further on, until the
  // next tick.
  double pastTick = 0;
  int month = 5, day = 19, year = 1991;
};

// The captured printer: what the program prints goes into `current` as it
// is written; a test can make it slow (Send and EndJobFor answer Busy a number
// of times first) and see the blocks the program hands on.
class SimPrinter : public Printer {
 public:
  int Write(const std::string& bytes) override;
  int EndJob() override;
  void SetDefaultFile(const std::string& hostPath) override { defaultFile = hostPath; }
  size_t Queued() const override { return queued; }
  int Send(double seconds) override;
  int EndJobFor(double seconds) override;
  void CancelJob() override;
  std::string FailureReason() const override { return failWith != 0 || endJobResult != 0 ? failReason : ""; }
  void SetJobKind(const PrintJobKind& kind) override { currentKind = kind; }
  std::string current;            // the job being printed
  std::vector<std::string> jobs;  // the jobs ended so far
  int failWith = 0;               // an error number every write answers
  int endJobResult = 0;           // what ending a job answers
  std::string failReason;         // why, when writes or the job's end fail
  std::string defaultFile;        // as the program last set it
  size_t queued = 0;              // bytes written since the last send
  int sends = 0;                  // Send calls that found bytes queued
  int busyFor = 0;                // Send and EndJobFor answer Busy this often first
  std::vector<std::string> canceled;  // the jobs dropped by CancelJob
  PrintJobKind currentKind;               // what the job being printed holds
  std::vector<PrintJobKind> kinds;        // what each ended job held
};

class SimSpeaker : public Speaker {
 public:
  struct Note {
    double frequency;
    double seconds;
  };
  void Tone(double frequency, double seconds) override { notes.push_back({frequency, seconds}); }
  std::vector<Note> notes;
};

class SimHost : public Host {
 public:
  std::string Environment(const std::string& name) override;
  void SetEnvironment(const std::string& name, const std::string& value) override { env[name] = value; }
  std::string CommandLine() override { return commandLine; }
  bool ColourDisplay() override { return colour; }
  int RunShell(const std::string& reminder) override;
  std::map<std::string, std::string> env;
  std::string commandLine;
  bool colour = true;
  int shellResult = 0;
  std::vector<std::string> shellReminders;
};

class SimMachine : public Machine {
 public:
  SimMachine();

  Keyboard& Keys() override { return keyboard; }
  Clock& Time() override { return clock; }
  SerialPort& Serial() override { return *serial; }
  Printer& Print() override { return printer; }
  Speaker& Sound() override { return speaker; }
  Host& System() override { return host; }
  // One clock tick per call, whatever the time given: virtual time moves the
  // same in every test. The time given is kept in idleSeconds.
  void Idle(double seconds = NextTick) override;
  // What is drawn is sent to the terminal: onRender sees the screen then.
  void Render() override {
    if (onRender) onRender(*this);
  }

  // --- input, applied at once (type-ahead) ---
  void Type(const std::string& text);  // ordinary keys, one per character
  void Key(int16_t keyCode);           // a key code: a character, or minus a scan code
  void Click(int row, int col, MouseDriver::Button b = MouseDriver::Left);
  void Hover(int row, int col);
  void SetMouse(bool present) { mouse_.SetInstalled(present); }

  // --- the scenario: steps run one at a time when the program next waits for
  // input with none pending ---
  using Step = std::function<void(SimMachine&)>;
  void Then(Step step) { steps_.push_back(std::move(step)); }
  void ThenType(const std::string& text);
  void ThenKey(int16_t keyCode);
  void ThenClick(int row, int col, MouseDriver::Button b = MouseDriver::Left);
  // Lets the program wait this long (virtual time) without input.
  void ThenPass(double seconds);
  bool ScriptDone() const { return steps_.empty() && freeTicks_ == 0; }

  // --- reading the screen ---
  std::string RowText(int row) const;  // the 80 characters of a row
  std::string Text(int row, int col, int length) const;
  uint8_t Attr(int row, int col) const { return video_.Attr(row, col); }
  // Rows 1-25 as lines, trailing blanks removed (for failure messages).
  std::string ScreenDump() const;
  // The first row (1-25) whose text contains the text, 0 if none.
  int FindRow(const std::string& text) const;

  SimKeyboard keyboard;
  SimClock clock;
  SimPrinter printer;
  SimSpeaker speaker;
  SimHost host;
  std::unique_ptr<SerialPort> serial;
  int64_t idleCalls = 0;
  std::function<void(SimMachine&)> onRender;
  // The time until the program's next due thing, as the last Idle() was told.
  double idleSeconds = NextTick;
  // A program that idles this often without the script moving is taken as hung.
  int64_t idleLimit = 20'000'000;

 private:
  std::deque<Step> steps_;
  int64_t freeTicks_ = 0;
  int64_t pressesSeen_ = 0;
};
