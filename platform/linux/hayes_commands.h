#pragma once
// The dialer's Hayes commands as the kinds of port that are not a modem read
// them: command lines ended by a carriage return, the dial command and its
// number, the hang-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Collects what the program writes into command lines: each ends with a
// carriage return (line feeds are dropped); a line longer than
// MaxLine is cut there, so a program that never ends a line cannot fill the
// memory.
class CommandLines {
 public:
  static constexpr std::size_t MaxLine = 256;
  // Adds the bytes written; answers the lines they completed, in order (a
  // lone carriage return is an empty line).
  std::vector<std::string> Add(std::string_view bytes);

 private:
  std::string partial_;
};

// The number of a dial command ("ATDT555-0102", "atdp 1,555 0102;"), as a
// telephone or a softphone dials it: the digits, "+", "*" and "#" kept, the
// pauses ("," and "W") and every separator dropped; nothing for a line that
// is not a dial command. A dial command without a digit gives the empty text.
std::optional<std::string> DialedNumber(std::string_view line);
// True for "ATH" and "ATH0" (any case, blanks allowed).
bool IsHangUpCommand(std::string_view line);
// True for a line that begins with "AT" (any case).
bool IsCommand(std::string_view line);
