// Text helpers shared by both programs.
#include "formats/text.h"

#include <charconv>
#include <limits>

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string Trim(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return TrimRight(s.substr(start));
}

std::string PadField(std::string_view s, int width) {
  if (width <= 0) return std::string();
  const size_t w = static_cast<size_t>(width);
  std::string out(s.substr(0, w));
  out.resize(w, ' ');
  return out;
}

std::string NumberStr(int64_t n) {
  // Built from the magnitude as unsigned so that the most negative value works.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return (n < 0 ? "-" : " ") + std::to_string(magnitude);
}

std::string NumberText(int64_t n) { return NumberStr(n) + " "; }

double Val(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  const size_t start = i;
  bool digits = false;
  auto skipDigits = [&] {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      ++i;
      digits = true;
    }
  };
  skipDigits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    skipDigits();
  }
  if (!digits) return 0.0;
  // from_chars reads the number the same way whatever the locale says.
  double value = 0.0;
  const auto result = std::from_chars(s.data() + start, s.data() + i, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too many digits for a double: a huge number, or a tiny fraction.
    const bool whole = s.substr(start, i - start).find_first_of("123456789") <
                       s.substr(start, i - start).find('.');
    value = whole ? std::numeric_limits<double>::max() : 0.0;
  }
  return negative ? -value : value;
}
