// Text helpers shared by both programs.
#include "formats/text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

size_t FirstNonBlank(std::string_view s) { return s.find_first_not_of(' '); }

std::string_view TrimRightView(std::string_view s) {
  size_t end = s.size();
  // The blanks that pad a field, eight at a time.
  constexpr uint64_t blanks = 0x2020202020202020u;
  uint64_t word;
  while (end >= sizeof word && (std::memcpy(&word, s.data() + end - sizeof word, sizeof word), word == blanks)) {
    end -= sizeof word;
  }
  while (end > 0 && s[end - 1] == ' ') --end;
  return s.substr(0, end);
}

std::string TrimRight(std::string_view s) { return std::string(TrimRightView(s)); }

namespace {
constexpr uint64_t kOnes = 0x0101010101010101ull;
// The bytes of x that are 0 have their high bit set (a byte above a 0 byte may
// be marked too; callers check every mark).
uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & (kOnes << 7); }

// True when the needle's bytes after the first match the text from i + 1 on,
// with the text's letters made capitals.
bool RestMatches(std::string_view text, size_t i, std::string_view upperNeedle) {
  for (size_t k = 1; k < upperNeedle.size(); ++k)
    if (UpperChar(text[i + k]) != upperNeedle[k]) return false;
  return true;
}
}  // namespace

bool FieldsContainUpper(std::string_view text, size_t width, std::string_view upperNeedle) {
  if (upperNeedle.empty()) return true;
  if (upperNeedle.size() > width || upperNeedle.size() > text.size()) return false;
  const char first = upperNeedle.front();
  const char lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
  const size_t last = text.size() - upperNeedle.size();
  // A match that starts at i lies within its field.
  auto withinField = [&](size_t i) { return i % width + upperNeedle.size() <= width; };
  if constexpr (std::endian::native != std::endian::little) {
    for (size_t i = 0; i <= last; ++i)
      if ((text[i] == first || text[i] == lower) && withinField(i) && RestMatches(text, i, upperNeedle))
        return true;
    return false;
  }
  // Eight bytes at a time, the places of the first byte (in either case)
  // found at once: where the text does not hold it, nothing more is done.
  const uint64_t firsts = kOnes * static_cast<unsigned char>(first);
  const uint64_t lowers = kOnes * static_cast<unsigned char>(lower);
  for (size_t base = 0; base <= last; base += 8) {
    uint64_t word = 0;
    if (base + 8 <= text.size())
      std::memcpy(&word, text.data() + base, 8);
    else
      std::memcpy(&word, text.data() + base, text.size() - base);
    uint64_t marks = ZeroBytes(word ^ firsts) | ZeroBytes(word ^ lowers);
    while (marks != 0) {
      const size_t i = base + static_cast<size_t>(std::countr_zero(marks)) / 8;
      if (i > last) break;
      if ((text[i] == first || text[i] == lower) && withinField(i) && RestMatches(text, i, upperNeedle))
        return true;
      marks &= marks - 1;
    }
  }
  return false;
}

std::string Trim(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return TrimRight(s.substr(start));
}

std::string PadField(std::string_view s, int width) {
  std::string out;
  AssignPadded(out, s, width);
  return out;
}

void AssignPadded(std::string& into, std::string_view s, int width) {
  if (width <= 0) {
    into.clear();
    return;
  }
  const size_t w = static_cast<size_t>(width);
  into.assign(s.substr(0, w));
  into.resize(w, ' ');
}

void CopyPadded(char* into, std::string_view s, int width) {
  if (width <= 0) return;
  const size_t w = static_cast<size_t>(width);
  const size_t n = std::min(w, s.size());
  if (n > 0) std::memmove(into, s.data(), n);
  std::memset(into + n, ' ', w - n);
}

std::string NumberStr(int64_t n) {
  // Built from the magnitude as unsigned so that the most negative value works.
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return std::string(n < 0 ? "-" : " ").append(std::to_string(magnitude));
}

std::string NumberText(int64_t n) { return NumberStr(n) + " "; }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without blanks, tabs and line feeds, where the exponent form reads it.
std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n') out += c;
  return out;
}

}  // namespace

double Val(std::string_view text, NumberSyntax syntax) {
  const bool exponent = syntax == NumberSyntax::WithExponent;
  const std::string compact = exponent ? WithoutBlanks(text) : std::string();
  const std::string_view s = exponent ? std::string_view(compact) : text;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  std::string number;  // the digits, the point and the exponent, for from_chars
  bool digits = false;
  auto takeDigits = [&] {
    while (i < s.size() && IsDigit(s[i])) {
      number += s[i++];
      digits = true;
    }
  };
  takeDigits();
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    takeDigits();
  }
  if (!digits) return 0.0;
  const bool whole = number.find_first_of("123456789") < number.find('.');
  if (exponent && i < s.size() && (UpperChar(s[i]) == 'E' || UpperChar(s[i]) == 'D')) {
    size_t j = i + 1;
    std::string power = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) power += s[j++];
    const size_t first = j;
    while (j < s.size() && IsDigit(s[j])) power += s[j++];
    if (j > first) number += power;  // an E without digits ends the number before it
  }
  // from_chars reads the number the same way whatever the locale says.
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double, or a fraction too small for one.
    const bool huge = number.find("e-") == std::string::npos && (whole || number.find('e') != std::string::npos);
    value = huge ? std::numeric_limits<double>::max() : 0.0;
  }
  return negative ? -value : value;
}

std::string BlankControls(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return out;
}
