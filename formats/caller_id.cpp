// Caller ID lines and the matching of numbers by their last digits.
#include "formats/caller_id.h"

#include <cctype>
#include <optional>
#include <vector>

#include "formats/text.h"

namespace {
constexpr unsigned char kSingleMessage = 0x04;    // number only, after the date and time
constexpr unsigned char kMultipleMessage = 0x80;  // parameters of type, length, value
constexpr unsigned char kParamNumber = 0x02;
constexpr unsigned char kParamName = 0x07;
constexpr std::size_t kDateTimeBytes = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after "KEY = " (blanks around the "=" as modems vary), or nothing.
std::optional<std::string> Field(std::string_view line, std::string_view key) {
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  const std::size_t eq = line.find_first_not_of(' ');
  if (eq == std::string_view::npos || line[eq] != '=') return std::nullopt;
  return Trim(line.substr(eq + 1));
}

// "O" (out of area) and "P" (private) are no number.
std::string NumberOrNone(std::string_view text) {
  const std::string t = Trim(text);
  return t == "O" || t == "P" ? std::string() : t;
}

// Printable bytes only, so that nothing from the line reaches the screen raw.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return Trim(out);
}

std::optional<std::vector<unsigned char>> HexBytes(std::string_view hex) {
  std::vector<unsigned char> bytes;
  int high = -1;
  for (char c : hex) {
    if (c == ' ') continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<unsigned char>(high * 16 + v));
      high = -1;
    }
  }
  return bytes;
}

// The caller of an unformatted message; false when the bytes are no message.
bool ReadMessage(const std::vector<unsigned char>& m, IncomingCall& call) {
  if (m.size() < 2) return false;
  const std::size_t end = std::min<std::size_t>(m.size(), 2 + m[1]);
  auto text = [&m](std::size_t from, std::size_t to) { return std::string(m.begin() + from, m.begin() + to); };
  if (m[0] == kSingleMessage) {
    if (end < 2 + kDateTimeBytes) return false;
    call.number = NumberOrNone(Printable(text(2 + kDateTimeBytes, end)));
    call.name.clear();
    return true;
  }
  if (m[0] != kMultipleMessage) return false;
  call.number.clear();
  call.name.clear();
  for (std::size_t at = 2; at + 2 <= end;) {
    const unsigned char type = m[at];
    const std::size_t to = std::min(end, at + 2 + m[at + 1]);
    if (type == kParamNumber) call.number = NumberOrNone(Printable(text(at + 2, to)));
    if (type == kParamName) call.name = NumberOrNone(Printable(text(at + 2, to)));
    at = to;
  }
  return true;
}
}  // namespace

void CallerIdReader::Touch(double now) {
  if (now - last_ > CallGap) call_ = {};
  last_ = now;
}

bool CallerIdReader::Line(std::string_view raw, double now) {
  const std::string line = Trim(raw);
  if (line == "RING") {
    Touch(now);
    rang_ = true;
    return true;
  }
  if (std::optional<std::string> number = Field(line, "NMBR")) {
    Touch(now);
    call_.number = NumberOrNone(Printable(*number));
    return true;
  }
  if (std::optional<std::string> name = Field(line, "NAME")) {
    Touch(now);
    call_.name = NumberOrNone(Printable(*name));
    return true;
  }
  if (std::optional<std::string> hex = Field(line, "MESG")) {
    const std::optional<std::vector<unsigned char>> bytes = HexBytes(*hex);
    IncomingCall call;
    if (!bytes || !ReadMessage(*bytes, call)) return false;
    Touch(now);
    call_ = call;
    return true;
  }
  return false;
}

bool CallerIdReader::Add(std::string_view bytes, double now) {
  bool news = false;
  rang_ = false;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!line_.empty()) news = Line(line_, now) || news;
      line_.clear();
    } else if (line_.size() < MaxLine) {
      line_ += c;
    }
  }
  return news;
}

std::string DigitsOf(std::string_view number) {
  std::string digits;
  for (char c : number)
    if (IsDigit(c)) digits += c;
  return digits;
}

std::size_t CommonDigitTail(std::string_view digits, std::string_view number) {
  std::size_t common = 0;
  std::size_t d = digits.size();
  for (std::size_t i = number.size(); i > 0 && d > 0; --i) {
    const char c = number[i - 1];
    if (!IsDigit(c)) continue;
    if (c != digits[d - 1]) break;
    --d;
    ++common;
  }
  return common;
}
