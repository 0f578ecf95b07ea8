#pragma once
// Caller ID as a modem reports it between the RINGs of an incoming call:
// formatted ("NMBR = 5550102", "NAME = BAKER BOB", with DATE and TIME lines)
// or unformatted ("MESG = " and the message's bytes in hexadecimal, the
// single-message and the multiple-message formats); and the match of a
// caller's number against a directory's numbers.
#include <cstddef>
#include <string>
#include <string_view>

// What is known of the call coming in now; an empty number is an unknown one
// (none given, withheld or out of area).
struct IncomingCall {
  std::string number;
  std::string name;
};

class CallerIdReader {
 public:
  static constexpr std::size_t MaxLine = 512;  // longer lines are cut there
  // Seconds without a RING or caller ID after which the next one is a new call.
  static constexpr double CallGap = 10;

  // Adds what the modem sent at `now` (seconds); answers true when it told of
  // a call (a RING, the caller's number or name).
  bool Add(std::string_view bytes, double now);
  const IncomingCall& Call() const { return call_; }
  // True when the news of the last Add() held a RING.
  bool Rang() const { return rang_; }

 private:
  // One whole line; true when it told of a call.
  bool Line(std::string_view line, double now);
  void Touch(double now);

  std::string line_;
  IncomingCall call_;
  double last_ = -1e300;
  bool rang_ = false;
};

// The digits of a number, in order ("+1 (555) 012-0102" is "15550120102").
std::string DigitsOf(std::string_view number);
// How many digits at the end of `number` (read from its end, others passed
// over) are the last digits of `digits`.
std::size_t CommonDigitTail(std::string_view digits, std::string_view number);
// The least number of common last digits that makes two numbers the same
// number; shorter numbers match only whole.
constexpr std::size_t MinCallerMatch = 7;
