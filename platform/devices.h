#pragma once
// The devices of the machine as the program sees them. Each has a real form in
// platform/linux and a simulated one in platform/sim.
#include <cstdint>
#include <optional>
#include <string>

// One key as the keyboard delivers it: an ordinary key is a character byte
// (code != 0); an extended key is a zero byte followed by a scan code.
struct KeyStroke {
  uint8_t code = 0;
  uint8_t scan = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Never waits: the next key typed, or nothing.
  virtual std::optional<KeyStroke> Read() = 0;
  // Empties the type-ahead buffer.
  virtual void Flush() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, moving in ticks of 1/18.2 s.
  virtual double TimeOfDay() = 0;
  // Today as "mm-dd-yyyy".
  virtual std::string Date() = 0;
  // Now as "hh:mm:ss" (24-hour).
  virtual std::string Time() = 0;
  // Seconds on a steady clock, for lengths of time: no change of the date, the
  // system time or daylight-saving time moves it. Its zero is arbitrary.
  virtual double Steady() = 0;
  static constexpr double TicksPerSecond = 18.2;
};

// The serial port with the modem. Errors are the machine's error numbers.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Opens "COM1:1200 ,,,,OP6000" (port, speed, and the time in ms to wait for
  // the modem's lines); a speed the port cannot take is a failed open.
  virtual int Open(const std::string& deviceText) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes all bytes within 1 s (else 24); a vanished port is 57.
  virtual int Write(const std::string& bytes) = 0;
  // What has arrived, without waiting; at most what is waiting now.
  virtual std::string Read() = 0;
  // A descriptor that becomes readable when bytes arrive, for the machine's
  // idle wait; -1 when there is none (no port, or a simulated one).
  virtual int WaitFd() const { return -1; }
};

// The machine without a serial port: every open fails.
class NoSerialPort : public SerialPort {
 public:
  int Open(const std::string&) override { return 68; }  // device unavailable
  void Close() override {}
  bool IsOpen() const override { return false; }
  int Write(const std::string&) override { return 52; }
  std::string Read() override { return {}; }
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends bytes to the printer: 0, 27 (out of paper) or 25 (device fault).
  virtual int Write(const std::string& bytes) = 0;
  // Ends the current print job (the end of a printing choice).
  virtual void EndJob() = 0;
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds one note and returns when it is over.
  virtual void Tone(double frequency, double seconds) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // An environment variable; empty when unset.
  virtual std::string Environment(const std::string& name) = 0;
  // The command line: the arguments joined with blanks.
  virtual std::string CommandLine() = 0;
  // True when the display shows colours.
  virtual bool ColourDisplay() = 0;
  // Runs the user's command interpreter interactively with the reminder line
  // shown above its prompt; answers an error number (7 when it cannot start
  // for lack of memory).
  virtual int RunShell(const std::string& reminder) = 0;
};
