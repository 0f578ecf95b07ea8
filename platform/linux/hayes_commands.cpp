// Hayes command lines for the ports that translate them.
#include "platform/linux/hayes_commands.h"

#include <cctype>

namespace {
constexpr char kCR = '\r';
constexpr char kLF = '\n';

// toupper is undefined for negative values, which bytes above 127 become where char is signed.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The line upper-cased with its blanks removed.
std::string Squeezed(std::string_view line) {
  std::string s;
  for (char c : line)
    if (c != ' ' && c != '\t') s += Up(c);
  return s;
}

bool Dialable(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#'; }
}  // namespace

std::vector<std::string> CommandLines::Add(std::string_view bytes) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    if (c == kLF) continue;
    if (c == kCR) {
      lines.push_back(std::move(partial_));
      // A moved-from string has an unspecified value; clearing it makes the next line start empty.
      partial_.clear();
    } else if (partial_.size() < MaxLine) {
      // Bytes past MaxLine are dropped until a carriage return, which still delivers the first
      // 256.
      partial_ += c;
    }
  }
  return lines;
}

bool IsCommand(std::string_view line) {
  const std::string s = Squeezed(line);
  return s.starts_with("AT");
}

std::optional<std::string> DialedNumber(std::string_view line) {
  const std::string s = Squeezed(line);
  if (!s.starts_with("ATD")) return std::nullopt;
  // Views s, so s must outlive it: "atdp 1,555 0102;" is "ATDP1,5550102;" in s and ends as
  // 15550102.
  std::string_view rest = std::string_view(s).substr(3);
  // The tone or pulse modifier.
  if (!rest.empty() && (rest[0] == 'T' || rest[0] == 'P')) rest.remove_prefix(1);
  std::string number;
  for (char c : rest)
    if (Dialable(c)) number += c;
  return number;
}

bool IsHangUpCommand(std::string_view line) {
  const std::string s = Squeezed(line);
  // The whole squeezed line must match, so "ATH1" is no hang-up.
  return s == "ATH" || s == "ATH0";
}
