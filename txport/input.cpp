// Input files made ready for reading.
#include "txport/input.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "formats/text.h"
#include "txport/charset.h"

namespace txport {

std::string Where(const std::string& file, int line) {
  // Made for every card: one allocation, no temporaries.
  char digits[16];
  // Sixteen bytes hold any 32-bit int (at most 11 characters with the sign), so the result needs
  // no error check.
  const auto end = std::to_chars(digits, digits + sizeof digits, line).ptr;
  std::string where;
  where.reserve(file.size() + 1 + static_cast<size_t>(end - digits));
  where.append(file).append(1, ':').append(digits, end);
  return where;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (end == text.size()) {
      lines.push_back({number, text.substr(start)});
      break;
    }
    lines.push_back({number++, text.substr(start, end - start)});
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const Line& l : SplitLines(text)) lines.emplace_back(l.text);
  // Unlike SplitLines, a field keeps the empty line after its last line end: "a\n" gives "a" and
  // "", and an empty text gives one empty line.
  if (lines.empty() || (!text.empty() && (text.back() == '\n' || text.back() == '\r'))) lines.emplace_back();
  return lines;
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const std::string& raw : parts) {
    const std::string p = Trim(raw);
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

bool PrepareInput(std::string_view bytes, const std::string& file, const std::string& charset,
                  std::string& text, Messages& errors) {
  std::string from = charset;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    // A UTF-16 mark wins over the `charset` passed in.
    from = "UTF-16";  // iconv reads the byte-order mark and drops it
  }
  if (!from.empty() && !IsUtf8Name(from)) {
    if (!ToUtf8(from, bytes, text)) {
      errors.push_back(file + ": cannot read the file as " + from);
      return false;
    }
  } else {
    text = std::string(bytes);
  }
  // A NUL byte is reported with the number of its line; text without one
  // needs no reading in lines.
  if (std::memchr(text.data(), '\0', text.size()) == nullptr) return true;
  // The reader runs only to count lines up to the NUL, so that the message can name the place.
  LineReader lines(text, file);
  Line line;
  while (lines.Next(line)) {
  }
  if (lines.Error().empty()) return true;
  errors.push_back(lines.Error());
  return false;
}

bool NeedsConversion(std::string_view head, const std::string& charset) {
  return head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF" || (!charset.empty() && !IsUtf8Name(charset));
}

namespace {
constexpr size_t PieceBytes = size_t{1} << 18;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
}  // namespace

// Keeps only a view, so the text must outlive the reader. eof_ stays true, which makes Fill a
// no-op.
LineReader::LineReader(std::string_view text, std::string file) : data_(text), file_(std::move(file)) {
  if (data_.substr(0, 3) == Utf8Mark) at_ = 3;
  FindNul(0);
}

void LineReader::FindNul(size_t from) {
  // A NUL already found stays the first one, since later pieces are appended behind it.
  if (nul_ != std::string_view::npos || from >= data_.size()) return;
  if (const void* nul = std::memchr(data_.data() + from, '\0', data_.size() - from)) {
    nul_ = static_cast<size_t>(static_cast<const char*>(nul) - data_.data());
  }
}

LineReader::LineReader(int fd, std::string file) : fd_(fd), eof_(false), file_(std::move(file)) {
  Fill();
  if (data_.substr(0, 3) == Utf8Mark) at_ = 3;
}

bool LineReader::Fill() {
  if (eof_) return false;
  // Bytes already read are dropped and the unread rest moves to the front, so at_ and nul_ shift
  // with it. Views handed out earlier end here.
  buffer_.erase(0, at_);
  if (nul_ != std::string_view::npos) nul_ -= at_;
  at_ = 0;
  const size_t had = buffer_.size();
  buffer_.resize(had + PieceBytes);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + had, PieceBytes);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = file_ + ": " + std::strerror(errno);
    // A failed read also counts as the end, which stops the loop in Head; Next tells the two apart
    // by error_.
    n = 0;
  }
  buffer_.resize(had + static_cast<size_t>(n));
  if (n == 0) eof_ = true;
  data_ = buffer_;
  FindNul(had);
  return n > 0;
}

// Leaves at_ where it is, so Next still gives these bytes as lines.
std::string_view LineReader::Head() {
  while (!eof_ && data_.size() - at_ < PieceBytes) Fill();
  return data_.substr(at_);
}

bool LineReader::Next(Line& line) {
  if (!error_.empty()) return false;
  bool tooLong = false;  // the line so far is past MaxLineBytes: what is read of it is let go
  for (;;) {
    const size_t end = FindLineEnd(data_, at_);
    // A CR at the end of what is held may be the first half of a CR LF.
    if (end == std::string_view::npos || (data_[end] == '\r' && end + 1 == data_.size())) {
      if (!eof_) {
        if (data_.size() - at_ > MaxLineBytes) {
          if (nul_ != std::string_view::npos) {
            error_ = Where(file_, number_ + 1) + ": a NUL byte; this is not a text file";
            return false;
          }
          tooLong = true;
          // Drops what is held of the long line but keeps a CR at the end, which the next piece
          // may complete to CR LF.
          at_ = end == std::string_view::npos ? data_.size() : end;
        }
        Fill();
        if (!error_.empty()) return false;
        continue;
      }
      // Nothing is left after the last line end. A long line whose bytes were all dropped must
      // still be reported once, hence tooLong.
      if (end == std::string_view::npos && at_ >= data_.size() && !tooLong) return false;
    }
    const size_t stop = end == std::string_view::npos ? data_.size() : end;
    line.number = ++number_;
    line.text = data_.substr(at_, stop - at_);
    at_ = stop == data_.size() ? stop : stop + ((data_[stop] == '\r' && stop + 1 < data_.size() && data_[stop + 1] == '\n') ? 2 : 1);
    // nul_ is npos when there is none, which is never below stop. Lines before the one with the
    // NUL are still delivered.
    if (nul_ < stop) {
      error_ = Where(file_, line.number) + ": a NUL byte; this is not a text file";
      return false;
    }
    // The size test catches long lines that were held whole, as in a text from memory.
    line.tooLong = tooLong || line.text.size() > MaxLineBytes;
    if (line.tooLong) line.text = std::string_view();
    return true;
  }
}

}  // namespace txport
