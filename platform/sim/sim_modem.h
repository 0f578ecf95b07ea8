#pragma once
// The simulated machine's modem: a scripted Hayes-compatible voice modem on the
// virtual clock. It keeps everything the program wrote, echoes commands while
// echo is on, answers AT commands with OK and dial commands as the test says.
// What it says reaches Read() once the virtual clock has passed its time.
//
// Results come framed as a real modem frames them: "\r\nBUSY\r\n".
//
//   auto modem = std::make_unique<SimModem>(sim.clock);
//   modem->OnDial("BUSY", 2);      // the next dial: BUSY 2 s later
//   SimModem& m = *modem;
//   sim.serial = std::move(modem);
//   ... m.Lines() == {"ATE1Q0V1X6", "ATDT5551234"}
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/sim/sim_modem_core.h"

class SimModem : public SerialPort {
 public:
  using Answer = hayes::Answer;
  explicit SimModem(Clock& clock);

  int Open(const std::string& deviceText) override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int Write(const std::string& bytes) override;
  std::string Read() override;

  // --- the script ---
  // The answer to the next dial command not yet scripted: `outcome` ("BUSY",
  // "RINGING", "CONNECT", "NO CARRIER", "NO DIALTONE", ... or "" for silence)
  // `delaySeconds` after it. Scripted dials are answered in order.
  void OnDial(const std::string& outcome, double delaySeconds);
  // The same with several answers, each with its time after the dial command.
  void OnDial(std::vector<Answer> answers);
  // Answers every dial not scripted with OnDial; unset, the modem simulator's
  // default rules apply (numbers ending in 1 busy, 2 ringing, 3 connect, else
  // no carrier).
  std::function<std::vector<Answer>(const std::string& number)> dialRule;
  // Bytes that arrive at once, or after `seconds` of virtual time.
  void Inject(const std::string& bytes) { InjectAfter(0, bytes); }
  void InjectAfter(double seconds, const std::string& bytes);
  // Open answers this error number for a device text (0 = opens); unset, every
  // open succeeds.
  std::function<int(const std::string& deviceText)> openResult;
  // A failed open is one of a port that another program has.
  bool inUse = false;
  bool InUse() const override { return inUse && !open_; }
  // Every write answers this error number and sends nothing (0 = writes work).
  int writeError = 0;

  // --- what the program did ---
  const std::string& Sent() const { return sent_; }                 // every byte written
  const std::vector<std::string>& Writes() const { return writes_; }  // one per Write call
  // The bytes written split at carriage returns, without them; an unterminated
  // rest is left out.
  std::vector<std::string> Lines() const;
  const std::vector<std::string>& Opens() const { return opens_; }  // device texts tried
  void ClearLog();
  // The modem as it stands (for checks of its state).
  const hayes::Modem& Core() const { return modem_; }

 private:
  // Seconds on the virtual clock, counting on across midnight.
  double Now();

  Clock& clock_;
  hayes::Modem modem_;
  std::deque<std::vector<Answer>> scripted_;
  bool open_ = false;
  std::string sent_;
  std::vector<std::string> writes_;
  std::vector<std::string> opens_;
  double lastTimeOfDay_ = 0;
  double days_ = 0;
};
