#pragma once
// Call timing and the call log: the note lines of the call being timed and the
// date range of the log display.
#include <array>
#include <string>

struct CallsState {
  std::array<std::string, 11> NoteLines{};  // lines 1 to 10
  std::string LogFrom;
  std::string LogTo;
};
