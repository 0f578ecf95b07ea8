// The lines of the call log.
#include "formats/log_line.h"

#include <algorithm>
#include <cstring>

#include "formats/text.h"

namespace calllog {
namespace {

constexpr size_t NoteIndent = 5;
constexpr char CtrlZ = 26;  // the end of a DOS text
constexpr size_t DateWidth = 10;
constexpr size_t NameColumn = 30;  // column 31, counted from 0
const char* const NameEnd = "   ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` has exactly the form of `pattern`, where '9' stands for a
// digit and every other character for itself.
bool HasForm(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pattern[i] == '9' ? !IsDigit(text[i]) : text[i] != pattern[i]) return false;
  }
  return true;
}

int TwoDigitValue(std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// True when the first ten characters are a date mm-dd-yyyy with a month 01 to
// 12 and a day 01 to 31.
bool IsDate(std::string_view line) {
  if (line.size() < DateWidth || !HasForm(line.substr(0, DateWidth), "99-99-9999")) return false;
  const int month = TwoDigitValue(line.substr(0, 2)), day = TwoDigitValue(line.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

const std::array<std::string, HeaderLineCount>& HeaderLines() {
  static const std::array<std::string, HeaderLineCount> lines = {
      std::string(80, '='), std::string(35, ' ') + "TELOX LOG", std::string(80, '='),
      "DATE       TIME     LENGTH    CALLED", std::string(80, '-')};
  return lines;
}

std::string EntryLine(std::string_view startDate, std::string_view startTime, std::string_view length,
                      std::string_view name, std::string_view phone) {
  std::string line;
  line.append(startDate).append(" ").append(startTime).append(" ").append(length).append("  ");
  line.append(name).append(NameEnd).append(phone);
  return line;
}

std::string NoteLine(std::string_view note) { return std::string(NoteIndent, ' ') + std::string(note); }

LineKind KindOf(std::string_view line) {
  if (IsDate(line)) return LineKind::Entry;
  if (!line.empty() && line[0] == ' ') return LineKind::Note;
  return LineKind::Other;
}

bool ParseEntry(std::string_view line, Entry& entry) {
  if (!IsDate(line) || line.size() < NameColumn) return false;
  if (!HasForm(line.substr(DateWidth, NameColumn - DateWidth), " 99:99:99 99:99:99  ")) return false;
  Entry e;
  e.date = std::string(line.substr(0, DateWidth));
  e.time = std::string(line.substr(11, 8));
  e.length = std::string(line.substr(20, 8));
  const std::string_view rest = line.substr(NameColumn);
  const size_t end = rest.find(NameEnd);
  e.name = std::string(rest.substr(0, end));
  if (end != std::string_view::npos) e.phone = TrimRight(rest.substr(end + 3));
  entry = std::move(e);
  return true;
}

long SecondsOf(std::string_view hhmmss) {
  const size_t colon = hhmmss.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 6) return -1;
  const std::string_view hours = hhmmss.substr(0, colon), rest = hhmmss.substr(colon);
  for (char c : hours) {
    if (!IsDigit(c)) return -1;
  }
  if (!HasForm(rest, ":99:99")) return -1;
  const int minutes = TwoDigitValue(rest.substr(1, 2)), seconds = TwoDigitValue(rest.substr(4, 2));
  if (minutes > 59 || seconds > 59) return -1;
  return std::stol(std::string(hours)) * 3600 + minutes * 60 + seconds;
}

std::string NoteText(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && start < NoteIndent && line[start] == ' ') ++start;
  return TrimRight(line.substr(start));
}

bool ValidDate(std::string_view date) {
  if (date.empty()) return true;
  if (date.size() != 8 || !std::all_of(date.begin(), date.end(), IsDigit)) return false;
  const std::string_view mm = date.substr(0, 2), dd = date.substr(2, 2), yyyy = date.substr(4, 4);
  // Comparisons of texts by character codes, as the range dialog makes them.
  if (mm < "01" || mm > "12") return false;
  if (mm == "02" && dd > "29") return false;
  if (dd < "01" || dd > "31") return false;
  return yyyy >= "1990" && yyyy <= "9000";
}

void LineSplitter::Feed(std::string_view block) {
  block_ = block;
  at_ = 0;
  if (block.empty()) endFed_ = true;
  const void* z = block.empty() ? nullptr : std::memchr(block.data(), CtrlZ, block.size());
  textEnd_ = z != nullptr ? static_cast<size_t>(static_cast<const char*>(z) - block.data()) : block.size();
}

void LineSplitter::Keep(std::string_view part) {
  const size_t room = maxLine_ - std::min(maxLine_, carry_.size());
  if (part.size() > room) cut_ = true;
  carry_.append(part.substr(0, room));
  carrying_ = true;
}

bool LineSplitter::Next(std::string_view& line) {
  if (ended_) return false;
  if (endFed_) {
    // The end of the file: the last line needs no line end.
    ended_ = true;
    if (!carrying_) return false;
    given_.swap(carry_);
    line = given_;
    lastCut_ = cut_;
    carrying_ = false;
    return true;
  }
  if (skipLineFeed_ && at_ < block_.size()) {
    skipLineFeed_ = false;
    if (block_[at_] == '\n') ++at_;
  }
  // The line ends at the first LF, CR or Ctrl-Z (found once per block): the
  // LF first, then a CR before it.
  const char* data = block_.data();
  size_t end = textEnd_;
  for (const char mark : {'\n', '\r'}) {
    if (end == at_) break;
    if (const void* at = std::memchr(data + at_, mark, end - at_)) end = static_cast<const char*>(at) - data;
  }
  if (end == block_.size()) {
    if (at_ < end) Keep(block_.substr(at_));  // a line that goes on in the next block
    at_ = end;
    return false;
  }
  const std::string_view part = block_.substr(at_, end - at_);
  const char c = data[end];
  at_ = end + 1;
  if (c == CtrlZ) ended_ = true;
  if (c == '\r') {
    if (at_ < block_.size()) {
      if (block_[at_] == '\n') ++at_;
    } else {
      skipLineFeed_ = true;
    }
  }
  if (c == CtrlZ && !carrying_ && part.empty()) return false;
  if (carrying_) {
    // The line began in an earlier block: handed out from a copy of its own,
    // which stays valid until the next call.
    Keep(part);
    given_.swap(carry_);
    carry_.clear();
    line = given_;
    lastCut_ = cut_;
    carrying_ = cut_ = false;
    return true;
  }
  lastCut_ = part.size() > maxLine_;
  line = part.substr(0, maxLine_);
  return true;
}

std::string_view DateKeyOf(std::string_view date, KeyBuffer& buffer) {
  // The common case first, an entry's mm-dd-yyyy: yyyymmdd.
  auto digit = [&date](size_t i) { return static_cast<unsigned char>(date[i] - '0') <= 9; };
  if (date.size() == DateWidth && date[2] == '-' && date[5] == '-' && digit(0) && digit(1) && digit(3) &&
      digit(4) && digit(6) && digit(7) && digit(8) && digit(9)) {
    const char key[] = {date[6], date[7], date[8], date[9], date[0], date[1], date[3], date[4]};
    std::copy(std::begin(key), std::end(key), buffer.begin());
    return std::string_view(buffer.data(), std::size(key));
  }
  // The "-" removed as the scan of the text meets them: after a removal the
  // scan goes on at the next position, so of two in a row only the first goes.
  std::array<char, KeyBuffer().size()> d;
  size_t n = 0;
  bool passedOver = false;  // the character after a removed "-" is not looked at
  for (const char c : date.substr(0, buffer.size())) {
    const bool remove = c == '-' && !passedOver;
    passedOver = remove;
    if (!remove) d[n++] = c;
  }
  const size_t split = std::min<size_t>(4, n);
  std::copy(d.begin() + split, d.begin() + n, buffer.begin());
  std::copy(d.begin(), d.begin() + split, buffer.begin() + (n - split));
  return std::string_view(buffer.data(), n);
}

std::string DateKey(std::string_view date) {
  if (date.size() <= KeyBuffer().size()) {
    KeyBuffer buffer;
    return std::string(DateKeyOf(date, buffer));
  }
  std::string d(date);
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == '-') d.erase(i, 1);  // the scan goes on at the next position
  }
  const size_t split = std::min<size_t>(4, d.size());
  return d.substr(split) + d.substr(0, split);
}
}  // namespace calllog
