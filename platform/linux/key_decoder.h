#pragma once
// The terminal's input turned into the PC's keys and mouse events. curses hands
// over one value at a time (a byte, or a KEY_ code for a sequence it knew);
// KeyDecoder turns these into the bytes and scan codes the keyboard delivers
// and the terminal's mouse reports into the mouse driver's events. Nothing
// here touches a terminal, so the tests feed it values directly.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/mouse_driver.h"

// One event for the mouse driver, at a text cell counted from 1.
struct MouseEvent {
  enum Kind { Motion, Press, Release, WheelUp, WheelDown };
  Kind kind;
  MouseDriver::Button button;
  int row;
  int col;
  bool operator==(const MouseEvent&) const = default;
};

// What the decoder has made of the input so far.
struct DecodedInput {
  std::vector<KeyStroke> keys;
  std::vector<MouseEvent> mouse;
};

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8 (else bytes above 127 mean nothing and are
  // dropped).
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Feeds one value of curses' wgetch(): a byte 0..255 or a KEY_ code. Keys and
  // mouse events it completes are appended to out; a value that is part of a
  // longer sequence waits for the rest.
  void Feed(int code, DecodedInput& out);
  // No more input is waiting now, at `now` (seconds on a steady clock): an ESC
  // still pending is the Esc key (curses has already waited for what could
  // follow it). An unfinished escape sequence waits for its rest, since a
  // terminal's report may come in two reads, and is dropped once kRestWait
  // has passed since an end of input first found it unfinished.
  void EndOfInput(DecodedInput& out, double now);
  static constexpr double kRestWait = 0.1;
  // An escape sequence is waiting for its rest: the input must be looked at
  // again within kRestWait even when nothing more arrives.
  bool Unfinished() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, MouseBytes };
  void Ground(int code, DecodedInput& out);
  void Utf8Byte(uint8_t byte, DecodedInput& out);
  void Finish(DecodedInput& out);

  bool utf8_;
  State state_ = State::Ground;
  std::string sequence_;  // the escape sequence after ESC, so far
  std::string mouseBytes_;  // the three bytes of an X10 mouse report, so far
  double unfinishedSince_ = -1;  // when the sequence was first found unfinished; -1 not yet
  char32_t utf8Char_ = 0;
  int utf8Need_ = 0;      // continuation bytes still expected
  int utf8Length_ = 0;    // length of the character being assembled
};
