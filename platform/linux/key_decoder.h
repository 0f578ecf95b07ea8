#pragma once
// The terminal's input turned into the PC's keys and mouse events. The
// machine reads the terminal in blocks and hands each block over as it came;
// KeyDecoder turns its bytes into the bytes and scan codes the keyboard
// delivers and the terminal's mouse reports into the mouse driver's events.
// The keys' sequences come from one table and from the terminal's own
// description, bound to the table's curses key codes. Nothing here touches a
// terminal, so the tests feed it bytes directly.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

  // The curses key codes of the table, whose sequences the terminal's
  // description may give (BindTerminalKey).
  static std::vector<int> CursesCodes();
  // The terminal sends `sequence` (ESC [ ... or ESC O ...) for the curses key
  // `cursesCode`: it is that key, before what the table says of the sequence.
  // A sequence of another form, or a code the table lacks, is passed over.
  void BindTerminalKey(const std::string& sequence, int cursesCode);

  // Feeds a block of bytes as the terminal sent them. Keys and mouse events
  // it completes are appended to out; a sequence cut off at its end waits for
  // the rest.
  void Feed(std::string_view bytes, DecodedInput& out);
  // Feeds one value: a byte 0..255, or a curses KEY_ code, which stands for
  // its key.
  void Feed(int code, DecodedInput& out);
  // No more input is waiting now, at `now` (seconds on a steady clock). An ESC
  // at the end of the input is the Esc key once kEscWait has passed since an
  // end of input first found it with nothing after it (the rest of a key's
  // sequence may be on its way). An unfinished escape sequence waits for its
  // rest, since a terminal's report may come in two reads, and is dropped
  // once kRestWait has passed since an end of input first found it
  // unfinished.
  void EndOfInput(DecodedInput& out, double now);
  static constexpr double kEscWait = 0.025;
  static constexpr double kRestWait = 0.1;
  // An ESC or an escape sequence is waiting for its rest: the input must be
  // looked at again within WaitMs() milliseconds even when nothing more
  // arrives.
  bool Unfinished() const { return state_ != State::Ground; }
  int WaitMs() const { return static_cast<int>((state_ == State::Escape ? kEscWait : kRestWait) * 1000); }

 private:
  enum class State { Ground, Escape, Csi, Ss3, MouseBytes };
  void Ground(int code, DecodedInput& out);
  void Utf8Byte(uint8_t byte, DecodedInput& out);
  void Finish(DecodedInput& out);

  bool utf8_;
  State state_ = State::Ground;
  std::string sequence_;  // the escape sequence after ESC, so far
  std::string mouseBytes_;  // the three bytes of an X10 mouse report, so far
  // The terminal's own sequences (after ESC) and their keys.
  std::vector<std::pair<std::string, KeyStroke>> terminalKeys_;
  double unfinishedSince_ = -1;  // when the sequence was first found unfinished; -1 not yet
  char32_t utf8Char_ = 0;
  int utf8Need_ = 0;      // continuation bytes still expected
  int utf8Length_ = 0;    // length of the character being assembled
};
