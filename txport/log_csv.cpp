// The call log as CSV.
#include "txport/log_csv.h"

#include <map>
#include <vector>

#include "formats/log_line.h"
#include "formats/text.h"
#include "txport/charset.h"
#include "txport/csv.h"
#include "txport/input.h"

namespace txport {
namespace {

struct Call {
  std::string start;  // ISO 8601
  long seconds = 0;
  std::string name, number;
  std::vector<std::string> notes;
};

// 05-19-1991 and 14:05:09 as 1991-05-19T14:05:09.
std::string IsoStart(const calllog::Entry& e) {
  return e.date.substr(6, 4) + "-" + e.date.substr(0, 2) + "-" + e.date.substr(3, 2) + "T" + e.time;
}

bool InRange(const calllog::Entry& e, const LogOptions& o) {
  const std::string key = calllog::DateKey(e.date);
  if (!o.from.empty() && key < calllog::DateKey(o.from)) return false;
  return o.to.empty() || key <= calllog::DateKey(o.to);
}

std::string EntriesCsv(const std::vector<Call>& calls) {
  std::string csv = CsvRow({"Start", "Seconds", "Name", "Number", "Notes"});
  for (const Call& c : calls) {
    csv += CsvRow({c.start, std::to_string(c.seconds), c.name, c.number, JoinNonEmpty(c.notes, " / ")});
  }
  return csv;
}

std::string TotalsCsv(const std::vector<Call>& calls) {
  struct Total {
    std::string name, number;
    long calls = 0, seconds = 0;
  };
  std::vector<Total> totals;
  std::map<std::pair<std::string, std::string>, size_t> index;
  for (const Call& c : calls) {
    const auto [it, added] = index.emplace(std::make_pair(c.name, c.number), totals.size());
    if (added) totals.push_back({c.name, c.number});
    Total& t = totals[it->second];
    ++t.calls;
    t.seconds += c.seconds;
  }
  std::string csv = CsvRow({"Name", "Number", "Calls", "TotalSeconds", "AverageSeconds"});
  for (const Total& t : totals) {
    const long average = (t.seconds + t.calls / 2) / t.calls;
    csv += CsvRow({t.name, t.number, std::to_string(t.calls), std::to_string(t.seconds), std::to_string(average)});
  }
  return csv;
}

}  // namespace

bool LogToCsv(std::string_view text, const std::string& file, const LogOptions& options, std::string& csv,
              Messages& skipped) {
  if (const size_t eof = text.find('\x1a'); eof != std::string_view::npos) text = text.substr(0, eof);
  const std::vector<Line> lines = SplitLines(text);
  if (lines.size() < calllog::HeaderLineCount || TrimRight(lines[1].text) != calllog::HeaderLines()[1]) {
    skipped.push_back(file + ": not a call log (no TELOX LOG header)");
    return false;
  }
  std::vector<Call> calls;
  bool inRange = false;      // the entry above the note lines is being kept
  bool haveEntry = false;    // there is an entry above
  for (size_t i = calllog::HeaderLineCount; i < lines.size(); ++i) {
    const Line& l = lines[i];
    auto skip = [&](const std::string& why) { skipped.push_back(Where(file, l.number) + ": " + why + ", skipped"); };
    switch (calllog::KindOf(l.text)) {
      case calllog::LineKind::Entry: {
        calllog::Entry e;
        const long seconds = calllog::ParseEntry(l.text, e) ? calllog::SecondsOf(e.length) : -1;
        haveEntry = seconds >= 0;
        if (!haveEntry) {
          skip("an entry line that cannot be read");
          break;
        }
        inRange = InRange(e, options);
        if (inRange) calls.push_back({IsoStart(e), seconds, Cp437ToUtf8(e.name), Cp437ToUtf8(e.phone), {}});
        break;
      }
      case calllog::LineKind::Note:
        if (!haveEntry) skip("a note without an entry above it");
        else if (inRange) calls.back().notes.push_back(Cp437ToUtf8(calllog::NoteText(l.text)));
        break;
      case calllog::LineKind::Other:
        skip("neither an entry nor a note");
        haveEntry = false;
        break;
    }
  }
  csv = options.totals ? TotalsCsv(calls) : EntriesCsv(calls);
  return true;
}

}  // namespace txport
