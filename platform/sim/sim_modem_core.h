#pragma once
// A Hayes-compatible voice modem as a state machine on a clock its owner keeps:
// the simulated machine's modem (SimModem) runs it on the virtual clock and the
// standalone modem simulator (tools/modemsim) on the real one. Only the standard
// library is used, so that both can include it as it stands.
//
// What the computer sends goes to Receive(); what the modem says is taken with
// Transmit(). Times are seconds on a clock that never goes back.
//
// Command mode: every byte is echoed while echo is on (E1); a line that starts
// with "AT" and ends with a carriage return is carried out. Results are words
// (V1) framed as a real modem frames them, "\r\nOK\r\n", or digits (V0) "0\r";
// Q1 silences them. A dial command (D, with T or P) asks the dial rule for the
// answers to give and when. While dialing, any byte aborts the call with
// "NO CARRIER". CONNECT puts the modem on line: bytes are data then, until "+++"
// between two guard times of silence brings it back to command mode with OK.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace hayes {

// One answer of the modem to a dial command: a result word, its time in
// seconds after the dial command, and, when above 0, the period at which it is
// said again until the call ends (a ringing line).
struct Answer {
  std::string text;
  double delay = 0;
  double repeat = 0;
};

// A line of the dial rule table: numbers whose digits end in `suffix` (an empty
// suffix matches every number) get `outcome` after `seconds`.
struct DialRuleEntry {
  std::string suffix;
  std::string outcome;
  double seconds = 0;
};

constexpr double RingPeriod = 6.0;  // seconds between two RINGING of a ringing line
constexpr double GuardTime = 1.0;   // silence before and after "+++"

// An outcome word as the table knows it: upper case, without blanks and "_".
inline std::string OutcomeWord(const std::string& outcome) {
  std::string word;
  for (char c : outcome)
    if (c != ' ' && c != '_') word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// True for an outcome of the table, or a text in double quotes.
inline bool KnownOutcome(const std::string& outcome) {
  static const char* const words[] = {"BUSY",     "RINGING",  "CONNECT", "NOCARRIER",
                                      "NODIALTONE", "NOANSWER", "SILENT",  "ANSWER"};
  if (outcome.size() > 2 && outcome.front() == '"' && outcome.back() == '"') return true;
  const std::string word = OutcomeWord(outcome);
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// The answers an outcome word stands for: BUSY, RINGING (said again every
// RingPeriod), CONNECT, NOCARRIER, NODIALTONE, NOANSWER, ANSWER (a voice call
// answered: "VCON"), SILENT (nothing at all) or a text in double quotes, said
// as it stands. Blanks and case do not matter in the known words.
inline std::vector<Answer> OutcomeAnswers(const std::string& outcome, double seconds) {
  if (outcome.size() > 2 && outcome.front() == '"' && outcome.back() == '"')
    return {{outcome.substr(1, outcome.size() - 2), seconds}};
  const std::string word = OutcomeWord(outcome);
  if (word == "SILENT" || word.empty()) return {};
  if (word == "ANSWER") return {{"VCON", seconds}};
  if (word == "RINGING") return {{"RINGING", seconds, RingPeriod}};
  if (word == "NOCARRIER") return {{"NO CARRIER", seconds}};
  if (word == "NODIALTONE") return {{"NO DIALTONE", seconds}};
  if (word == "NOANSWER") return {{"NO ANSWER", seconds}};
  if (word == "BUSY" || word == "CONNECT") return {{word, seconds}};
  return {{outcome, seconds}};
}

// The outcomes of a number without a rule of its own: ending in 1 busy after
// 2 s, in 2 ringing, in 3 answered by a computer after 3 s, else no carrier
// after 5 s.
inline const std::vector<DialRuleEntry>& DefaultRules() {
  static const std::vector<DialRuleEntry> rules = {
      {"1", "BUSY", 2}, {"2", "RINGING", 2}, {"3", "CONNECT", 3}, {"", "NO CARRIER", 5}};
  return rules;
}

// The first entry of `rules` whose suffix ends the digits of the number, then
// the first of the defaults.
inline std::vector<Answer> LookUp(const std::vector<DialRuleEntry>& rules, const std::string& number) {
  std::string digits;
  for (char c : number)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#') digits += c;
  auto ends = [&](const std::string& s) {
    return s.size() <= digits.size() && digits.compare(digits.size() - s.size(), s.size(), s) == 0;
  };
  for (const auto* table : {&rules, &DefaultRules()})
    for (const auto& r : *table)
      if (ends(r.suffix)) return OutcomeAnswers(r.outcome, r.seconds);
  return {};
}

// Parses "SUFFIX=OUTCOME[:SECONDS]"; false when it is not of that form: the
// suffix is one or more digits, "*" or "#", the outcome one of the table's.
inline bool ParseRule(const std::string& text, DialRuleEntry& rule) {
  auto eq = text.find('=');
  if (eq == std::string::npos) return false;
  rule.suffix = text.substr(0, eq);
  std::string rest = text.substr(eq + 1);
  rule.seconds = 0;
  auto colon = rest.rfind(':');
  if (colon != std::string::npos) {
    std::string secs = rest.substr(colon + 1);
    char* end = nullptr;
    rule.seconds = std::strtod(secs.c_str(), &end);
    if (secs.empty() || *end != '\0' || rule.seconds < 0 || rule.seconds > 3600) return false;
    rest.resize(colon);
  }
  rule.outcome = rest;
  if (rule.suffix.empty()) return false;
  for (char c : rule.suffix)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '*' && c != '#') return false;
  return KnownOutcome(rest);
}

class Modem {
 public:
  enum class State { Command, Dialing, Online };
  using DialRule = std::function<std::vector<Answer>(const std::string& number)>;

  // Decides the answers to each dial command; by default the default rules.
  DialRule dialRule = [](const std::string& number) { return LookUp({}, number); };
  // A mobile-network modem: a voice call is "ATD<number>;", answered "OK" at
  // once; the call's end comes later, unsolicited, and its answer as
  // "+COLP:"; the far end ringing is not reported. A dial without ";" (a data
  // call) gets NO CARRIER.
  bool gsm = false;

  State state() const { return state_; }

  // Bytes from the computer, arrived at `now`.
  void Receive(const std::string& bytes, double now) {
    Advance(now);
    for (char c : bytes) {
      switch (state_) {
        case State::Command: CommandByte(c, now); break;
        case State::Dialing: AbortDial(); break;  // the aborting byte is dropped
        case State::Online: OnlineByte(c, now); break;
      }
      lastReceived_ = now;
    }
  }

  // Text that reaches the computer at once, whatever the state (an incoming
  // call's RING, noise on the line, a test's bytes).
  void Say(const std::string& bytes, double when) { pending_.emplace(when, Pending{bytes, false, false, 0}); }

  // What the modem has said by `now`.
  std::string Transmit(double now) {
    Advance(now);
    std::string out;
    out.swap(out_);
    return out;
  }

  // When the modem next has something to say or to do; infinity when never.
  double NextDue() const {
    double due = escapeAt_;
    if (!pending_.empty() && pending_.begin()->first < due) due = pending_.begin()->first;
    return due;
  }

 private:
  struct Pending {
    std::string text;
    bool result;  // a result word, framed on delivery; else raw bytes
    bool dial;    // an answer to the dial command: ends with the call
    double repeat;
  };
  static constexpr double Never = std::numeric_limits<double>::infinity();
  static constexpr std::size_t MaxLine = 255;

  void Advance(double now) {
    while (true) {
      bool escape = escapeAt_ <= now;
      bool answer = !pending_.empty() && pending_.begin()->first <= now;
      if (escape && (!answer || escapeAt_ <= pending_.begin()->first)) {
        escapeAt_ = Never;
        plusCount_ = 0;
        state_ = State::Command;
        Result("OK");
      } else if (answer) {
        auto [due, p] = *pending_.begin();
        pending_.erase(pending_.begin());
        Deliver(p, due);
      } else {
        return;
      }
    }
  }

  void Deliver(const Pending& p, double due) {
    if (!p.result) {
      out_ += p.text;
      return;
    }
    Result(p.text);
    if (!p.dial) return;
    if (p.text.rfind("CONNECT", 0) == 0) {
      EndCall(State::Online);
    } else if (p.text != "RINGING" && p.text != "RING") {
      EndCall(State::Command);
    } else if (p.repeat > 0) {
      pending_.emplace(due + p.repeat, p);
    }
  }

  // Ends the dial: later answers to it are dropped.
  void EndCall(State next) {
    for (auto it = pending_.begin(); it != pending_.end();) it = it->second.dial ? pending_.erase(it) : std::next(it);
    state_ = next;
  }

  void Result(const std::string& word) {
    if (quiet_) return;
    if (verbose_) {
      out_ += "\r\n" + word + "\r\n";
      return;
    }
    static const std::map<std::string, int> codes = {{"OK", 0},         {"CONNECT", 1},     {"RING", 2},
                                                     {"NO CARRIER", 3}, {"ERROR", 4},       {"NO DIALTONE", 6},
                                                     {"BUSY", 7},       {"NO ANSWER", 8},   {"RINGING", 11}};
    auto it = codes.find(word);
    out_ += (it == codes.end() ? word : std::to_string(it->second)) + "\r";
  }

  void AbortDial() {
    EndCall(State::Command);
    Result("NO CARRIER");
  }

  void OnlineByte(char c, double now) {
    bool quietBefore = now - lastReceived_ >= GuardTime;
    if (c == '+' && (plusCount_ > 0 ? plusCount_ < 3 : quietBefore)) {
      if (++plusCount_ == 3) escapeAt_ = now + GuardTime;
    } else {
      plusCount_ = 0;
      escapeAt_ = Never;
    }
  }

  void CommandByte(char c, double now) {
    if (echo_) out_ += c;
    if (c == '\r') {
      std::string line;
      line.swap(line_);
      Execute(line, now);
    } else if (c == '\b' || c == 127) {
      if (!line_.empty()) line_.pop_back();
    } else if (c != '\n' && line_.size() < MaxLine + 1) {
      line_ += c;
    }
  }

  // Carries out one command line (without its carriage return).
  void Execute(const std::string& raw, double now) {
    std::string line;
    for (char c : raw)
      if (c != ' ') line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto at = line.find("AT");
    if (at == std::string::npos) return;  // not a command: a modem ignores it
    if (line.size() > MaxLine) return Result("ERROR");
    std::size_t i = at + 2;
    auto number = [&]() {
      int n = 0;
      while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && n < 1000)
        n = n * 10 + (line[i++] - '0');
      return n;
    };
    while (i < line.size()) {
      char cmd = line[i++];
      if (cmd == 'D') return Dial(line.substr(i), now);
      if (cmd == '&' || cmd == '\\' || cmd == '%') {
        if (i < line.size()) ++i;
        number();
        continue;
      }
      if (!std::isalpha(static_cast<unsigned char>(cmd))) return Result("ERROR");
      int n = number();
      switch (cmd) {
        case 'E': echo_ = n != 0; break;
        case 'V': verbose_ = n != 0; break;
        case 'Q': quiet_ = n != 0; break;
        case 'Z': echo_ = verbose_ = true; quiet_ = false; break;
        case 'S':
          if (i < line.size() && line[i] == '=') {
            ++i;
            number();
          } else if (i < line.size() && line[i] == '?') {
            ++i;
            out_ += verbose_ ? "\r\n000\r\n" : "000\r\n";
          }
          break;
        case 'H': EndCall(State::Command); break;  // a call being dialled ends
        default: break;  // X, L, M and the like: accepted
      }
    }
    Result("OK");
  }

  void Dial(std::string dial, double now) {
    if (!dial.empty() && (dial[0] == 'T' || dial[0] == 'P')) dial.erase(0, 1);
    const bool voice = !dial.empty() && dial.back() == ';';
    if (gsm) return voice ? VoiceDial(dial.substr(0, dial.size() - 1), now) : Result("NO CARRIER");
    if (voice) return Result("OK");  // dial and stay in command mode
    state_ = State::Dialing;
    for (const auto& a : dialRule(dial)) pending_.emplace(now + a.delay, Pending{a.text, true, true, a.repeat});
  }

  // A mobile-network modem's voice call: OK at once, the outcome later.
  void VoiceDial(const std::string& number, double now) {
    Result("OK");
    for (const auto& a : dialRule(number)) {
      if (a.text == "RINGING") continue;
      if (a.text == "VCON" || a.text.rfind("CONNECT", 0) == 0) {
        pending_.emplace(now + a.delay, Pending{"\r\n+COLP: \"" + number + "\",129\r\n", false, true, 0});
        continue;
      }
      pending_.emplace(now + a.delay, Pending{a.text, true, true, 0});
    }
  }

  State state_ = State::Command;
  bool echo_ = true, verbose_ = true, quiet_ = false;
  std::string line_;
  std::string out_;
  std::multimap<double, Pending> pending_;  // equal times keep their order
  double lastReceived_ = -Never;
  int plusCount_ = 0;
  double escapeAt_ = Never;
};

}  // namespace hayes
