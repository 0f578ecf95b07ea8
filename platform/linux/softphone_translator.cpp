// The softphone's calls in the modem's words, and the dialer's commands in
// the softphone's.
#include "platform/linux/softphone_translator.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/cp437.h"

namespace {
constexpr const char* kLineEnd = "\r\n";

// The SIP status code at the front of a reason ("486 Rejected" is 486); 0
// when there is none.
int StatusCode(std::string_view reason) {
  int code = 0;
  std::size_t i = 0;
  for (; i < reason.size() && i < 3 && reason[i] >= '0' && reason[i] <= '9'; ++i) code = code * 10 + (reason[i] - '0');
  return i == 3 && (i == reason.size() || reason[i] == ' ') ? code : 0;
}

// The modem's word for a call that ended before it was answered, or nothing
// for a failure that is NO CARRIER with its reason.
const char* EndWord(int code) {
  switch (code) {
    case 486: case 600: case 603: return "BUSY";
    case 408: case 480: case 487: return "NO ANSWER";
    default: return nullptr;
  }
}

// A text from the softphone as the modem's bytes: CP437, control characters
// blanked, so that nothing from the far end can break the lines.
std::string LineText(std::string_view utf8) {
  std::string text = cp437::FromUtf8(utf8);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}
}  // namespace

std::string CallerOfUri(std::string_view uri) {
  for (std::string_view scheme : {"sips:", "sip:", "tel:"}) {
    if (uri.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), uri.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
      uri.remove_prefix(scheme.size());
      break;
    }
  }
  const std::size_t end = uri.find_first_of("@;>?");
  return std::string(uri.substr(0, end));
}

void SoftphoneTranslator::FromProgram(std::string_view bytes, double now) {
  for (const std::string& line : lines_.Add(bytes)) Command(line, now);
}

void SoftphoneTranslator::Command(std::string_view line, double now) {
  if (!IsCommand(line)) return;  // a lone carriage return, "+++": nothing to do
  if (const std::optional<std::string> number = DialedNumber(line)) {
    if (number->empty()) {
      Say("ERROR", now);
      return;
    }
    if (call_ != Call::None) Send("hangup");
    Send("dial", *number);
    dialToken_ = std::to_string(tokens_);
    call_ = Call::Dialling;
    ringingSaid_ = false;
    return;
  }
  if (IsHangUpCommand(line)) {
    if (call_ == Call::Dialling || (call_ == Call::Answered && !ending_)) Send("hangup");
    if (call_ == Call::Dialling || !ending_) call_ = Call::None;
  }
  Say("OK", now);
}

void SoftphoneTranslator::Send(std::string_view name, std::string_view params) {
  commands_.push_back(SoftphoneCommand(name, params, std::to_string(++tokens_)));
}

void SoftphoneTranslator::Say(std::string_view word, double due) {
  words_.push_back({due, kLineEnd + std::string(word) + kLineEnd});
}

void SoftphoneTranslator::FromSoftphone(const SoftphoneEvent& e, double now) {
  if (e.isResponse) {
    // A dial the softphone refused (no account, a bad number) fails as a call would.
    if (!e.ok && e.token == dialToken_ && call_ == Call::Dialling) Ended(e.data, now);
    return;
  }
  if (!e.isEvent) return;
  if (e.direction == "incoming") {
    if (e.type == "CALL_INCOMING") Incoming(e, now);
    return;
  }
  if (call_ == Call::None) return;
  if ((e.type == "CALL_RINGING" || e.type == "CALL_PROGRESS") && call_ == Call::Dialling && !ringingSaid_) {
    ringingSaid_ = true;
    Say("RINGING", now);
  } else if (e.type == "CALL_ESTABLISHED" && call_ == Call::Dialling) {
    call_ = Call::Answered;
    Say("VCON", now);
  } else if (e.type == "CALL_CLOSED") {
    if (call_ == Call::Dialling) Ended(e.param, now);
    call_ = Call::None;
  }
}

void SoftphoneTranslator::Ended(const std::string& reason, double now) {
  call_ = Call::None;
  if (const char* word = EndWord(StatusCode(reason))) {
    Say(word, now);
    return;
  }
  const std::string shown = LineText(reason);
  if (!shown.empty()) Say(shown, now);
  Say("NO CARRIER", shown.empty() ? now : now + ReasonShown);
}

void SoftphoneTranslator::Incoming(const SoftphoneEvent& e, double now) {
  std::string text = std::string(kLineEnd) + "RING" + kLineEnd;
  const std::string number = LineText(CallerOfUri(e.peerUri));
  if (!number.empty()) text += std::string(kLineEnd) + "NMBR = " + number + kLineEnd;
  const std::string name = LineText(e.peerDisplayName);
  if (!name.empty()) text += "NAME = " + name + kLineEnd;
  words_.push_back({now, text});
}

std::vector<std::string> SoftphoneTranslator::TakeCommands() { return std::exchange(commands_, {}); }

std::string SoftphoneTranslator::TakeAnswer(double now) {
  std::string answer;
  // Words go out in the order they were queued: a word waits for the one before it.
  auto firstLater = std::find_if(words_.begin(), words_.end(), [now](const Words& w) { return w.due > now; });
  for (auto it = words_.begin(); it != firstLater; ++it) answer += it->text;
  words_.erase(words_.begin(), firstLater);
  return answer;
}

double SoftphoneTranslator::NextDue() const { return words_.empty() ? -1 : words_.front().due; }
