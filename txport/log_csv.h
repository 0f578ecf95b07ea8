#pragma once
// The call log as data: its entries as CSV rows, or the totals per name and
// number.
#include <string>
#include <string_view>

#include "txport/contact.h"

namespace txport {

struct LogOptions {
  std::string from;  // mmddyyyy or empty: from the beginning
  std::string to;    // mmddyyyy or empty: to the end
  bool totals = false;
};

// The CSV of the call log in the file at `path`, read block by block: the
// totals take memory for each name and number, not for each call, so a log
// of any size can be summed. Entries: "Start,Seconds,Name,Number,Notes" with
// the start as ISO 8601 (1991-05-19T14:05:09), the length in seconds and the
// note lines joined by " / ". Totals: "Name,Number,Calls,TotalSeconds,
// AverageSeconds", one row per name and number in the order of their first
// call, the average rounded to whole seconds. Entries outside the range are
// left out. A line that is neither an entry nor a note of one, an entry line
// that cannot be read, and a line too long for a log goes to `skipped` with
// its line number. False with the message in `error` when the file cannot be
// read, is not a regular file, or is not a call log (no header).
bool LogFileToCsv(const std::string& path, const LogOptions& options, std::string& csv, Messages& skipped,
                  std::string& error);

}  // namespace txport
