#pragma once
// The call log's program-wide state: the note lines typed for the calls and the
// choices of the log range dialog. Lives for the whole run.
#include <array>
#include <cstdint>
#include <string>

struct LogState {
  // The note editor's lines 1 to 10 (element 0 unused), kept between calls of
  // the editor and between timed calls until cleared with F10.
  std::array<std::string, 11> NoteLines{};
  // The FROM and TO dates of the log range as typed (mmddyyyy); empty = from
  // the beginning, to the end.
  std::string LogFromDate;
  std::string LogToDate;
  // -1: the log goes to the printer; 0: to the screen.
  int16_t LogToPrinter = 0;
};
