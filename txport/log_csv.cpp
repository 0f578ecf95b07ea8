// The call log as CSV, read block by block.
#include "txport/log_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "formats/log_line.h"
#include "formats/text.h"
#include "txport/charset.h"
#include "txport/csv.h"
#include "txport/input.h"

namespace txport {
namespace {

constexpr size_t ReadBlock = 256 * 1024;

// One call of the range, while its note lines are read.
struct Call {
  std::string start;  // ISO 8601
  long seconds = 0;
  std::string name, number;  // CP437, as logged
  std::vector<std::string> notes;
};

// 05-19-1991 and 14:05:09 as 1991-05-19T14:05:09.
std::string IsoStart(const calllog::Entry& e) {
  return e.date.substr(6, 4) + "-" + e.date.substr(0, 2) + "-" + e.date.substr(3, 2) + "T" + e.time;
}

// The lines of a log in turn, to the CSV of its entries or its totals.
class LogConverter {
 public:
  LogConverter(const std::string& file, const LogOptions& options, Messages& skipped)
      : file_(file), options_(options), skipped_(skipped),
        fromKey_(options.from.empty() ? "" : calllog::DateKey(options.from)),
        toKey_(options.to.empty() ? "" : calllog::DateKey(options.to)) {
    csv_ = options.totals ? CsvRow({"Name", "Number", "Calls", "TotalSeconds", "AverageSeconds"})
                          : CsvRow({"Start", "Seconds", "Name", "Number", "Notes"});
  }

  // The next line of the file; `cut` when it was longer than a log line can be.
  void Line(std::string_view text, bool cut) {
    ++number_;
    if (number_ <= calllog::HeaderLineCount) {
      if (number_ == 2) header_ = TrimRight(text) == calllog::HeaderLines()[1];
      return;
    }
    auto skip = [&](const std::string& why) { skipped_.push_back(Where(file_, number_) + ": " + why + ", skipped"); };
    if (cut) {
      skip("a line longer than " + std::to_string(calllog::MaxLineBytes) + " bytes");
      EndCall();
      haveEntry_ = false;
      return;
    }
    switch (calllog::KindOf(text)) {
      case calllog::LineKind::Entry: {
        EndCall();
        calllog::Entry e;
        const long seconds = calllog::ParseEntry(text, e) ? calllog::SecondsOf(e.length) : -1;
        haveEntry_ = seconds >= 0;
        if (!haveEntry_) {
          skip("an entry line that cannot be read");
          break;
        }
        const std::string key = calllog::DateKey(e.date);
        if ((!fromKey_.empty() && key < fromKey_) || (!toKey_.empty() && key > toKey_)) break;
        call_ = Call{options_.totals ? std::string() : IsoStart(e), seconds, std::move(e.name), std::move(e.phone), {}};
        break;
      }
      case calllog::LineKind::Note:
        if (!haveEntry_) skip("a note without an entry above it");
        else if (call_ && !options_.totals) call_->notes.push_back(Cp437ToUtf8(calllog::NoteText(text)));
        break;
      case calllog::LineKind::Other:
        skip("neither an entry nor a note");
        EndCall();
        haveEntry_ = false;
        break;
    }
  }

  // The CSV; false when the file was not a call log.
  bool Finish(std::string& csv) {
    if (!header_ || number_ < calllog::HeaderLineCount) {
      skipped_.push_back(file_ + ": not a call log (no TELOX LOG header)");
      return false;
    }
    EndCall();
    for (const Total& t : totals_) {
      const long average = (t.seconds + t.calls / 2) / t.calls;
      csv_ += CsvRow({Cp437ToUtf8(t.name), Cp437ToUtf8(t.number), std::to_string(t.calls), std::to_string(t.seconds),
                      std::to_string(average)});
    }
    csv = std::move(csv_);
    return true;
  }

 private:
  struct Total {
    std::string name, number;
    long calls = 0, seconds = 0;
  };

  // The call above is complete: its row, or its part of the totals.
  void EndCall() {
    if (!call_) return;
    Call& c = *call_;
    if (options_.totals) {
      const auto [it, added] = index_.emplace(std::make_pair(c.name, c.number), totals_.size());
      if (added) totals_.push_back({c.name, c.number});
      Total& t = totals_[it->second];
      ++t.calls;
      t.seconds += c.seconds;
    } else {
      csv_ += CsvRow({c.start, std::to_string(c.seconds), Cp437ToUtf8(c.name), Cp437ToUtf8(c.number),
                      JoinNonEmpty(c.notes, " / ")});
    }
    call_.reset();
  }

  const std::string& file_;
  const LogOptions& options_;
  Messages& skipped_;
  const std::string fromKey_, toKey_;
  int number_ = 0;
  bool header_ = false;
  bool haveEntry_ = false;  // there is an entry above (its notes may follow)
  std::optional<Call> call_;  // the call of the range above, until its notes end
  std::string csv_;
  std::vector<Total> totals_;
  std::map<std::pair<std::string, std::string>, size_t> index_;
};

}  // namespace

bool LogFileToCsv(const std::string& path, const LogOptions& options, std::string& csv, Messages& skipped,
                  std::string& error) {
  // Opened without waiting, so that a FIFO named as the log cannot hold the
  // program up; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return false;
  }
  LogConverter converter(path, options, skipped);
  calllog::LineSplitter splitter;
  std::string block(ReadBlock, '\0');
  std::string_view line;
  while (!splitter.Ended()) {
    while (splitter.Next(line)) converter.Line(line, splitter.LastCut());
    if (splitter.Ended()) break;
    ssize_t n;
    do n = ::read(fd, block.data(), block.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    splitter.Feed(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  return converter.Finish(csv);
}

}  // namespace txport
