#pragma once
// Printing: the printer channel's line width and where its current line
// stands, kept for the whole run.
#include <cstdint>

struct PrintingState {
  // Characters per printed line before the channel breaks it: 80, and 180 from
  // the first long listing on.
  int16_t PrinterWidth = 80;
  // Characters printed on the current line (control codes do not count).
  int16_t PrinterColumn = 0;
};
