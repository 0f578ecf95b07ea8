#pragma once
// The machine under the program: video memory, mouse driver, keyboard, clock,
// files, serial port, printer, speaker and host. main() picks the real one; the
// tests use the simulated one.
#include <limits>

#include "platform/devices.h"
#include "platform/dos_files.h"
#include "platform/mouse_driver.h"
#include "platform/video_memory.h"

class Machine {
 public:
  virtual ~Machine() = default;

  VideoMemory& Video() { return video_; }
  MouseDriver& Mouse() { return mouse_; }
  DosFiles& Files() { return files_; }

  virtual Keyboard& Keys() = 0;
  virtual Clock& Time() = 0;
  virtual SerialPort& Serial() = 0;
  virtual Printer& Print() = 0;
  virtual Speaker& Sound() = 0;
  virtual Host& System() = 0;

  // No deadline: the wait ends only when input (or a signal) arrives.
  static constexpr double NoDeadline = std::numeric_limits<double>::infinity();
  // The next clock tick: for a loop that counts ticks, and the wait of a loop
  // that does not say what it waits for.
  static constexpr double NextTick = 0;
  // "This pass found nothing to do": every polling loop calls it once per pass
  // in which nothing arrived, with the time in seconds until its loop next has
  // something to do (the next whole second for a clock, the end of a wait or
  // a quiet time), or NoDeadline when only input matters. It shows the
  // screen, then sleeps until input arrives or the clock's time of day has
  // moved on by that many seconds; a time of 0 or less waits for the next
  // clock tick, so a loop never spins.
  virtual void Idle(double seconds = NextTick) = 0;
  // Brings the display up to date with video memory (before a blocking wait).
  virtual void Render() {}

 protected:
  VideoMemory video_;
  MouseDriver mouse_;
  DosFiles files_;
};
