// Small text routines: the word splitter TOKEN and the number, time and date
// texts shown on many screens.
#include "tx66/toolkit/text.h"

#include <charconv>
#include <cmath>

#include "formats/text.h"

namespace {

// The whole number a time or date field starts with (0 when there is none).
int LeadingNumber(const std::string& s) { return static_cast<int>(Val(s)); }

// The characters of a text from a 1-based position on, empty past its end.
std::string Mid(const std::string& s, size_t pos, size_t length = std::string::npos) {
  return pos - 1 < s.size() ? s.substr(pos - 1, length) : std::string();
}

}  // namespace

std::string TOKEN(Toolkit& tk, const std::string& text, const std::string& delimiters) {
  if (!text.empty()) {
    tk.tokenText = text;
    tk.tokenPos = 1;
  }
  const std::string& t = tk.tokenText;
  size_t start = t.find_first_not_of(delimiters, tk.tokenPos - 1);
  if (start == std::string::npos) return {};
  size_t end = t.find_first_of(delimiters, start);
  if (end == std::string::npos) end = t.size();
  tk.tokenPos = end + 1;
  return t.substr(start, end - start);
}

// The shortest decimal text of the value's magnitude, "0" put in front of a
// single character.
std::string TwoDigits(double value) {
  float magnitude = std::fabs(static_cast<float>(value));
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
  std::string s(buf, result.ptr);
  return s.size() < 2 ? "0" + s : s;
}

std::string TimeText(const std::string& time) {
  int h = LeadingNumber(time.substr(0, 2));
  std::string suffix = h < 12 ? "am" : "pm";
  if (h > 12) h -= 12;
  std::string hour = std::to_string(h);
  if (hour.size() < 2) hour = "0" + hour;
  std::string seconds = time.size() >= 2 ? time.substr(time.size() - 2) : time;
  return hour + ":" + Mid(time, 4, 2) + ":" + seconds + " " + suffix;
}

// A month number outside 1 to 12 gives an empty month text.
std::string DateText(const std::string& date) {
  static const char* const kMonths[12] = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                          "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
  int m = LeadingNumber(date.substr(0, 2));
  std::string month = m >= 1 && m <= 12 ? kMonths[m - 1] : "";
  std::string day = Mid(date, 4, 2);
  if (!day.empty() && day[0] == '0') day.erase(0, 1);
  return month + " " + day + ", " + Mid(date, 7);
}
