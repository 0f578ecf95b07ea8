#pragma once
// The devices of the machine as the program sees them. Each has a real form in
// platform/linux and a simulated one in platform/sim.
#include <cstddef>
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
  // system time or daylight-saving time moves it, and it counts on while the
  // machine is suspended. Its zero is arbitrary.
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
  // After a failed Open: the port is there, but another program has it.
  virtual bool InUse() const { return false; }
  // Writes all bytes within 1 s (else 24); a vanished port is 57.
  virtual int Write(const std::string& bytes) = 0;
  // What has arrived, without waiting; at most what is waiting now.
  virtual std::string Read() = 0;
  // A descriptor that becomes readable when bytes arrive, for the machine's
  // idle wait; -1 when there is none (no port, or a simulated one).
  virtual int WaitFd() const { return -1; }
  // Moves what has arrived into the port's receive buffer, without waiting,
  // for the next Read(): the idle wait calls it each time WaitFd() is
  // readable, so that bytes nobody reads yet do not keep waking it.
  virtual void Receive() {}
  // The program is ending: a voice call the user has on the phone stays up
  // through the hang-up that follows (a softphone's answered call).
  virtual void Ending() {}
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

// What a print job holds, for a printer that lays out its own pages (a PDF): it
// can put labels on a sheet of labels and an envelope on a page of the
// envelope's size. The job's bytes are the same whatever it holds, and a text
// printer prints them as they are.
struct PrintJobKind {
  enum Kind { Pages, Labels, Envelope };
  Kind kind = Pages;
  // Labels: the lines of each label, its text and the empty lines after it.
  // Envelope: the lines of the return address; the address is what follows
  // the empty lines after them.
  int blockLines = 0;
};

// The printer. A print job starts with the first byte written after the last
// job ended, and ends with EndJob (the end of a printing choice, of a label
// run, of one label or envelope). Errors are 27 (out of paper) and 25 (device
// fault, also for every other failure); none ends or hangs the program.
//
// Bytes written are queued and go to the printer in blocks: the program hands
// them on with Send and ends the job with EndJobFor, each waiting a short
// while at most, so that it can look for a key between the waits and cancel
// the job. A printer that only has Write and EndJob gets everything at the
// end of the job.
class Printer {
 public:
  virtual ~Printer() = default;
  // More to do: the answer of Send and EndJobFor after their time is up.
  static constexpr int Busy = -1;
  // Sends bytes of the current job: 0, 27 or 25. Once a write of a job has
  // failed, the rest of the job is skipped with the same answer. The bytes
  // may only be queued; a printer that holds many queued bytes waits for room
  // here (at most its time-out without progress).
  virtual int Write(const std::string& bytes) = 0;
  // Ends the current job: 0, or 25 / 27 for a job that fails only at its end
  // (a print command that exits non-zero, a spooler that refuses the job).
  virtual int EndJob() = 0;
  // The host file printed to when no printer is named (TELOX.PRN in the
  // configuration directory); empty when that name cannot be resolved.
  virtual void SetDefaultFile(const std::string& hostPath) {}

  // The bytes written and not yet taken by the printer.
  virtual size_t Queued() const { return 0; }
  // Hands queued bytes to the printer, waiting at most `seconds` for it to
  // take them: 0 when none is left, Busy when some are, else the job's error
  // (as Write answers it).
  virtual int Send(double /*seconds*/) { return 0; }
  // Ends the current job as EndJob does, waiting at most `seconds`: Busy
  // while the printer still takes the job or a print command has not ended
  // (call again), else what EndJob answers.
  virtual int EndJobFor(double /*seconds*/) { return EndJob(); }
  // Drops the rest of the current job (a print command is ended); the next
  // byte written starts a new one.
  virtual void CancelJob() { EndJob(); }
  // Why the last job failed, in a few words of UTF-8 ("lp: no such queue",
  // "command exited with status 1", "No such file or directory: /x/y.prn");
  // empty when no job has failed since the last one began, or when the
  // printer cannot tell.
  virtual std::string FailureReason() const { return {}; }
  // Says what the job holds (the job begun or the next one), until EndJob: a
  // job is pages unless it is told otherwise.
  virtual void SetJobKind(const PrintJobKind& kind) {}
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
  // Sets a variable in the program's own environment, which the programs it
  // starts inherit.
  virtual void SetEnvironment(const std::string& name, const std::string& value) = 0;
  // The command line: the arguments joined with blanks.
  virtual std::string CommandLine() = 0;
  // True when the display shows colours.
  virtual bool ColourDisplay() = 0;
  // Runs the user's command interpreter interactively with the reminder line
  // shown above its prompt; answers an error number (7 when it cannot be
  // started: no memory or process for it, or no shell to run).
  virtual int RunShell(const std::string& reminder) = 0;
};
