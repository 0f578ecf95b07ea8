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

// The CSV of a call log's text. Entries: "Start,Seconds,Name,Number,Notes"
// with the start as ISO 8601 (1991-05-19T14:05:09), the length in seconds and
// the note lines joined by " / ". Totals: "Name,Number,Calls,TotalSeconds,
// AverageSeconds", one row per name and number in the order of their first
// call, the average rounded to whole seconds. Entries outside the range are
// left out. A line that is neither an entry nor a note of one, and an entry
// line that cannot be read, goes to `skipped` with its line number. False
// with a message when the text is not a call log (no header).
bool LogToCsv(std::string_view text, const std::string& file, const LogOptions& options, std::string& csv,
              Messages& skipped);

}  // namespace txport
