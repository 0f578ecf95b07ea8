#pragma once
// The part of the call log to show or print: the range dialog (output, FROM
// and TO dates), the date check and the date key that compares dates.
#include <cstdint>
#include <string>

#include "formats/log_line.h"

struct Program;

// The dialog that chooses where the log goes (toPrinter: -1 the printer, 0
// the screen) and its FROM and TO dates (mmddyyyy, empty = open-ended); the
// program passes LogFromDate, LogToDate and LogToPrinter. go receives -1 when
// the log is to be listed, 0 when the dialog was cancelled.
void SelectLogRange(Program& p, std::string& fromDate, std::string& toDate, int16_t& toPrinter, int& go);

// The date check and the date key of the log's dates (formats/log_line.h):
// ValidDate is true when a date is empty or a plausible mmddyyyy date (eight
// digits, month 01 to 12, day 01 to 31, 29 in February, year 1990 to 9000);
// DateKey removes the "-" and rearranges mmddyyyy to yyyymmdd, so that keys
// compare in date order as texts.
using calllog::DateKey;
using calllog::ValidDate;
