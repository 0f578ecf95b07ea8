#pragma once
// Stand-in until the call log module is merged: the log range dialog names
// itself and never goes on, and the date key of the log lines.
#include <cstdint>
#include <string>

#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"

inline void SelectLogRange(Program& p, std::string&, std::string&, int16_t&, int16_t& go) {
  MessageBox(p.tk, "LOG RANGE", 2);
  go = 0;
}
inline std::string DateKey(const std::string& date) { return date; }
