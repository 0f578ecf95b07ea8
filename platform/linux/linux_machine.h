#pragma once
// The real machine on Linux: the terminal (display, keyboard, mouse), the
// clock, the bell as the speaker, the environment and the user's shell as the
// host, the files of DosFiles, and the serial port and printer that are handed
// in. Only main() builds one.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/display.h"
#include "platform/linux/key_decoder.h"
#include "platform/machine.h"

class LinuxMachine : public Machine {
 public:
  // Takes the terminal (throws std::runtime_error when there is none) and
  // keeps the command line. Drives come from TELOXDRIVES, the speaker's kind
  // from TELOXSOUND.
  LinuxMachine(int argc, char** argv);
  ~LinuxMachine() override;
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  Keyboard& Keys() override { return keyboard_; }
  Clock& Time() override { return clock_; }
  SerialPort& Serial() override { return *serial_; }
  Printer& Print() override { return *printer_; }
  Speaker& Sound() override { return speaker_; }
  Host& System() override { return host_; }

  void Idle(double seconds = NextTick) override;
  void Render() override;

  // The machine starts without a serial port (every open fails) and with a
  // printer that answers every write with a device fault; the real ones are
  // handed in here.
  void SetSerialPort(std::unique_ptr<SerialPort> port);
  void SetPrinter(std::unique_ptr<Printer> printer);

  // The poll() time-out in ms for an idle wait of `seconds` begun at `now`
  // (seconds since midnight, with the fraction): until the first clock tick
  // at which the time of day, as the clock counts it in whole ticks, has
  // moved on by that much; at least to the next tick (also for 0, a negative
  // time or NaN); -1, no limit, for NoDeadline or a day and more.
  static int IdleTimeout(double now, double seconds);

 private:
  class TerminalKeyboard : public Keyboard {
   public:
    explicit TerminalKeyboard(LinuxMachine& m) : m_(m) {}
    std::optional<KeyStroke> Read() override;
    void Flush() override;

   private:
    LinuxMachine& m_;
  };

  class SystemClock : public Clock {
   public:
    double TimeOfDay() override;
    std::string Date() override;
    std::string Time() override;
    double Steady() override;
  };

  class BellSpeaker : public Speaker {
   public:
    BellSpeaker(LinuxMachine& m, bool bell) : m_(m), bell_(bell) {}
    void Tone(double frequency, double seconds) override;

   private:
    LinuxMachine& m_;
    bool bell_;
  };

  class ShellHost : public Host {
   public:
    ShellHost(LinuxMachine& m, std::string commandLine)
        : m_(m), commandLine_(std::move(commandLine)) {}
    std::string Environment(const std::string& name) override;
    void SetEnvironment(const std::string& name, const std::string& value) override;
    std::string CommandLine() override { return commandLine_; }
    bool ColourDisplay() override;
    int RunShell(const std::string& reminder) override;

   private:
    LinuxMachine& m_;
    std::string commandLine_;
  };

  // Takes everything the terminal has sent into the type-ahead queue and the
  // mouse driver.
  void PumpInput();
  // PumpInput for the keyboard's and the mouse driver's queries: skipped when
  // the input was taken a moment ago, so a waiting loop, which asks for keys
  // and buttons several times a pass, looks at the terminal once per wake-up.
  void PumpIfDue();
  // Ticks of the clock since midnight, now.
  static long TickNow(double* secondsToNext);

  std::unique_ptr<Display> display_;
  KeyDecoder decoder_;
  std::deque<KeyStroke> typeAhead_;
  DecodedInput decoded_;
  TerminalKeyboard keyboard_{*this};
  SystemClock clock_;
  BellSpeaker speaker_;
  ShellHost host_;
  std::unique_ptr<SerialPort> serial_;
  std::unique_ptr<Printer> printer_;
  int wakeRead_ = -1;  // the signal pipe's end that wakes Idle()
  double lastPump_ = -1;  // when the input was last taken (steady seconds)
  bool freshInput_ = false;    // input has come since the last Idle()
  bool terminalGone_ = false;  // the terminal hung up (and hang-ups are ignored)
};
