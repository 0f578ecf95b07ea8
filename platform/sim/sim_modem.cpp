/*
 * Adapts the Hayes modem core to the serial port interface: writes feed the core, reads collect
 * what it has said by then, both stamped by Now(). Dials take scripted answers first, then the
 * dial rule.
 */
#include "platform/sim/sim_modem.h"

#include <utility>

#include "platform/errors.h"

SimModem::SimModem(Clock& clock) : clock_(clock) {
  lastTimeOfDay_ = clock_.TimeOfDay();
  // The rule captures this, so the object must stay at its address.
  modem_.dialRule = [this](const std::string& number) {
    if (!scripted_.empty()) {
      auto answers = std::move(scripted_.front());
      scripted_.pop_front();
      return answers;
    }
    return dialRule ? dialRule(number) : hayes::LookUp({}, number);
  };
}

double SimModem::Now() {
  double t = clock_.TimeOfDay();
  // Only a backward jump of over half a day counts as midnight: 86399 then 1 gives 86401.
  if (t + 43200 < lastTimeOfDay_) days_ += 86400;  // the clock passed midnight
  lastTimeOfDay_ = t;
  return days_ + t;
}

int SimModem::Open(const std::string& deviceText) {
  opens_.push_back(deviceText);
  int e = openResult ? openResult(deviceText) : 0;
  open_ = e == 0;
  return e;
}

int SimModem::Write(const std::string& bytes) {
  if (!open_) return err::BadFileNumber;
  // A failing write is not logged and never reaches the modem.
  if (writeError != 0) return writeError;
  sent_ += bytes;
  writes_.push_back(bytes);
  modem_.Receive(bytes, Now());
  return 0;
}

std::string SimModem::Read() {
  if (!open_) return {};
  return modem_.Transmit(Now());
}

void SimModem::OnDial(const std::string& outcome, double delaySeconds) {
  // Silence still takes a queue slot, so that dial does not fall through to dialRule.
  scripted_.push_back(outcome.empty() ? std::vector<Answer>{} : hayes::OutcomeAnswers(outcome, delaySeconds));
}

void SimModem::OnDial(std::vector<Answer> answers) { scripted_.push_back(std::move(answers)); }

void SimModem::InjectAfter(double seconds, const std::string& bytes) { modem_.Say(bytes, Now() + seconds); }

std::vector<std::string> SimModem::Lines() const {
  std::vector<std::string> lines;
  std::string::size_type start = 0, cr;
  while ((cr = sent_.find('\r', start)) != std::string::npos) {
    lines.push_back(sent_.substr(start, cr - start));
    start = cr + 1;
  }
  return lines;
}

// Scripted dials and the modem's state survive this.
void SimModem::ClearLog() {
  sent_.clear();
  writes_.clear();
  opens_.clear();
}
