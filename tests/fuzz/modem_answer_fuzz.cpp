// Fuzz target: any bytes from the modem. They are read by ReadModemAnswer as
// they arrive on the line, and they are the simulated modem's answer to every
// dial command of DialNumber, once alone and once with the same bytes coming
// again and again as noise on the line. Checks that an answer never keeps a
// line feed or a carriage return nor loses a byte, and that whatever the modem
// says, the dial ends within a short script of keys, in bounded virtual time,
// with 0 or -1 (log the call).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "platform/sim/sim_modem.h"
#include "tx66/modem/dialing.h"
#include "tx66/modem/modem.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr std::size_t kChunk = 64;          // bytes that arrive together
constexpr double kChunkGap = 0.1;           // seconds between two chunks: less than the quiet time
constexpr std::size_t kAnswerLimit = 2048;  // what one read collects at most before it returns
// Past a few lines an answer means nothing more to the dialer (its message line
// shows 40 characters): the dials take this much of the input, which keeps a
// run short.
constexpr std::size_t kDialAnswer = 256;
constexpr double kNoiseStart = 1.0;  // seconds after the dial began: the echo has been read
constexpr double kNoiseGap = 0.3;    // less than the quiet time: an answer never falls silent

// The modem's line with noise on it: from kNoiseStart on, the noise comes
// again every kNoiseGap seconds, for as long as the dial lasts.
class NoisyLine : public SerialPort {
 public:
  NoisyLine(std::unique_ptr<SerialPort> modem, Clock& clock) : modem_(std::move(modem)), clock_(clock) {}
  int Open(const std::string& deviceText) override { return modem_->Open(deviceText); }
  void Close() override { modem_->Close(); }
  bool IsOpen() const override { return modem_->IsOpen(); }
  int Write(const std::string& bytes) override { return modem_->Write(bytes); }
  std::string Read() override {
    std::string got = modem_->Read();
    if (noise.empty()) return got;
    const double now = clock_.TimeOfDay();
    if (next_ < 0) next_ = now + kNoiseStart;
    if (now >= next_) {
      got += noise;
      next_ = now + kNoiseGap;
    }
    return got;
  }
  std::string noise;

 private:
  std::unique_ptr<SerialPort> modem_;
  Clock& clock_;
  double next_ = -1;
};

// A simulated machine with the modem on COM1, open as start-up leaves it.
struct Bench {
  Bench() {
    auto sim_modem = std::make_unique<SimModem>(sim.clock);
    modem = sim_modem.get();
    auto line = std::make_unique<NoisyLine>(std::move(sim_modem), sim.clock);
    noisy = line.get();
    sim.serial = std::move(line);
    sim.serial->Open("COM1:1200 ,,,,OP6000");
    program = std::make_unique<Program>(sim);
    program->modem.ComPort = 1;
  }
  SimMachine sim;
  SimModem* modem;
  NoisyLine* noisy;
  std::unique_ptr<Program> program;
};

// What ReadModemAnswer makes of the bytes: line feeds out, carriage returns blank.
std::string AsAnswer(const std::string& bytes) {
  std::string out;
  for (char c : bytes)
    if (c != '\n') out += c == '\r' ? ' ' : c;
  return out;
}

// The bytes arrive in chunks, across midnight; one read takes them all (up to
// its limit) and returns after the quiet time. What lies beyond two chunks
// past the limit is never read and is left out.
void ReadTheLine(std::string bytes) {
  if (bytes.size() > kAnswerLimit + 2 * kChunk) bytes.resize(kAnswerLimit + 2 * kChunk);
  Bench b;
  b.sim.clock.Set(5, 19, 1991, 23, 59, 59.5);
  for (std::size_t at = 0, i = 0; at < bytes.size(); at += kChunk, ++i)
    b.modem->InjectAfter(static_cast<double>(i) * kChunkGap, bytes.substr(at, kChunk));
  b.sim.idleLimit = 100000;
  std::string answer = "stale";
  ReadModemAnswer(*b.program, answer, 0.5);
  std::size_t taken = bytes.size();
  if (taken > kAnswerLimit) taken = (kAnswerLimit + kChunk - 1) / kChunk * kChunk;
  if (answer != AsAnswer(bytes.substr(0, taken))) std::abort();
}

// What the user does first; afterwards the key x, which ends every wait for
// the user.
enum class First { Esc, LeftClick };

// One call of DialNumber on a modem that answers every dial command with the
// bytes; with `noise`, they come again and again on the line. The user acts
// every 0.6 seconds of virtual time in which the program waits for input.
void Dial(const std::string& bytes, int demonDelay, First first, bool noise) {
  Bench b;
  b.sim.clock.Set(5, 19, 1991, 10, 0, 0);
  b.sim.SetMouse(true);
  int present = 0;
  MouseInit(b.program->tk, present);
  b.program->Configuration.DemonDelay = static_cast<int16_t>(demonDelay);
  b.modem->dialRule = [&bytes](const std::string&) { return std::vector<SimModem::Answer>{{bytes, 0.3}}; };
  // Noise of at least a quarter of what a read takes, so that it fills up in
  // few passes.
  if (noise && !bytes.empty())
    while (b.noisy->noise.size() < kAnswerLimit / 4) b.noisy->noise += bytes;
  for (int i = 0; i < 40; ++i) {
    b.sim.ThenPass(0.6);
    if (i == 0 && first == First::LeftClick) b.sim.ThenClick(17, 30, MouseDriver::Left);
    else b.sim.ThenKey(i == 0 ? int16_t{27} : int16_t{'x'});
  }
  b.sim.idleLimit = 20000;
  std::string phone = "5551234";
  int result = 0;
  try {
    result = DialNumber(*b.program, "ATDT", "Fuzz", phone, "note");
  } catch (const ScriptExhausted&) {
    std::abort();  // the dial outlasted every key and click of the user
  } catch (const std::runtime_error&) {
    std::abort();  // the program idled without end
  }
  if (result != 0 && result != -1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadTheLine(bytes);
  const std::string answer = bytes.substr(0, kDialAnswer);
  // No redial, ESC first: the call is logged, or dialing ends.
  Dial(answer, 0, First::Esc, false);
  // Redial after a second, the answer also as noise on the line; a left click
  // first (in the countdown it redials at once), then keys.
  Dial(answer, 1, First::LeftClick, true);
  return 0;
}
