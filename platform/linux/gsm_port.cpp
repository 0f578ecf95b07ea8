// Voice calls on a mobile-network modem in the words of a voice modem.
#include "platform/linux/gsm_port.h"

#include "platform/linux/hayes_commands.h"

namespace {
constexpr std::string_view kAnswered = "+COLP:";
constexpr std::string_view kCaller = "+CLIP:";

bool CouldBecome(std::string_view partial, std::string_view prefix) {
  return prefix.starts_with(partial.substr(0, prefix.size())) || partial.starts_with(prefix);
}

// The first quoted text of a line ("+CLIP: \"+15550102\",145" is +15550102).
std::string FirstQuoted(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(line.substr(open + 1, close - open - 1));
}

// One whole line from the modem, as the program reads it.
std::string Translated(std::string_view line) {
  if (line.starts_with(kAnswered)) return "VCON";
  if (line.starts_with(kCaller)) {
    const std::string number = FirstQuoted(line);
    return number.empty() ? std::string() : "NMBR = " + number;
  }
  return std::string(line);
}
}  // namespace

std::string GsmTranslator::ToModem(std::string_view bytes) {
  std::string out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t cr = bytes.find('\r', at);
    if (cr == std::string_view::npos) {
      out += bytes.substr(at);
      break;
    }
    const std::string_view line = bytes.substr(at, cr - at);
    out += line;
    if (DialedNumber(line) && !line.ends_with(';')) out += ';';
    out += '\r';
    at = cr + 1;
  }
  return out;
}

std::string GsmTranslator::FromModem(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      out += Translated(held_);
      held_.clear();
      passing_ = false;
      out += c;
      continue;
    }
    if (passing_) {
      out += c;
      continue;
    }
    held_ += c;
    // Only a line that may be one of the translated ones waits for its end.
    if (!CouldBecome(held_, kAnswered) && !CouldBecome(held_, kCaller)) {
      out += held_;
      held_.clear();
      passing_ = true;  // the rest of this line goes as it comes
    } else if (held_.size() >= MaxLine) {
      held_.clear();
    }
  }
  return out;
}
