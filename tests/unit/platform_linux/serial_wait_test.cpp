// The terminal machine's idle wait with the serial port, on a real terminal
// (a pseudo-terminal) and a modem line (another one, whose far side the test
// plays): bytes that arrive before, during and after a wait reach the next
// read, a port nobody reads and a port that has hung up cost no wake-ups,
// and a flood fills the receive buffer without growing it.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/linux/linux_machine.h"
#include "platform/linux/serial_port.h"
#include "support/machine_on_line.h"
#include "support/temp_dir.h"
#include "support/terminal_child.h"

namespace {

using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

long VoluntarySwitches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

// What went wrong in the child, one note after another.
struct Report {
  std::string text;
  void Check(bool ok, const std::string& what) {
    if (!ok) text += what + "; ";
  }
};

void Send(int fd, const std::string& bytes) {
  const ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
}

// Calls Idle(seconds) until `total` seconds have passed without reading the
// port; answers how often it returned.
int IdleReturns(LinuxMachine& m, double total, double seconds) {
  int returns = 0;
  for (const auto start = Steady::now(); SecondsSince(start) < total; ++returns) m.Idle(seconds);
  return returns;
}

std::string Scenario(const std::string& lockFolder) {
  Report r;
  MachineOnLine line(lockFolder);
  if (!line.failure.empty()) return line.failure;
  LinuxMachine& m = *line.machine;
  LinuxSerialPort& port = *line.port;
  const int modem = line.modem;
  constexpr double kLong = 5;  // a wait that only arriving bytes should cut short

  // Before the wait: it returns at once.
  Send(modem, "BEFORE\r\n");
  auto start = Steady::now();
  m.Idle(kLong);
  r.Check(SecondsSince(start) < 1, "bytes sent before the wait did not end it");
  r.Check(m.Serial().Read() == "BEFORE\r\n", "bytes sent before the wait were not read");

  // During the wait: they end it.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Send(modem, "DURING\r\n");
  });
  start = Steady::now();
  m.Idle(kLong);
  const double waited = SecondsSince(start);
  later.join();
  r.Check(waited > 0.1 && waited < 1, "bytes sent during the wait did not end it (" + std::to_string(waited) + " s)");
  r.Check(m.Serial().Read() == "DURING\r\n", "bytes sent during the wait were not read");

  // After a wait that took some bytes, before the read: all of them, in order.
  Send(modem, "ONE\r\n");
  m.Idle(kLong);
  Send(modem, "TWO\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the line delivers them
  r.Check(m.Serial().Read() == "ONE\r\nTWO\r\n", "bytes sent after the wait were not read with the earlier ones");

  // Bytes nobody reads wake the wait once, not on every pass.
  Send(modem, "ATDT5551234\r\r\nBUSY\r\n");
  const long switches = VoluntarySwitches();
  const int returns = IdleReturns(m, 2, 2);
  const long woken = VoluntarySwitches() - switches;
  r.Check(returns <= 3, "unread bytes woke the wait " + std::to_string(returns) + " times in 2 s");
  r.Check(woken <= 6, "unread bytes cost " + std::to_string(woken) + " wake-ups in 2 s");
  r.Check(m.Serial().Read() == "ATDT5551234\r\r\nBUSY\r\n", "the unread bytes were lost");

  // A flood that nobody reads: the buffer keeps the newest bytes, its size
  // at most, and counts the others.
  std::string flood;
  for (int i = 0; i < 65536; ++i) flood += static_cast<char>('A' + i % 23 + (i / 4096) % 3);
  std::atomic<bool> sent = false;
  std::thread flooder([&] {
    Send(modem, flood);  // blocks while the line is full
    sent = true;
  });
  for (start = Steady::now(); !sent && SecondsSince(start) < 20;) m.Idle(0.05);
  flooder.join();
  m.Idle(0.1);
  const std::string kept = m.Serial().Read();
  r.Check(kept.size() == LinuxSerialPort::ReceiveBufferSize, "the flood left " + std::to_string(kept.size()) + " bytes");
  r.Check(kept == flood.substr(flood.size() - LinuxSerialPort::ReceiveBufferSize), "the flood's newest bytes were not kept");
  r.Check(port.Dropped() == flood.size() - LinuxSerialPort::ReceiveBufferSize,
          "dropped " + std::to_string(port.Dropped()) + " bytes of the flood");

  // A line that hangs up: silent, and no wake-ups.
  close(modem);
  r.Check(IdleReturns(m, 1, 1) <= 3, "a hung-up line woke the wait");
  r.Check(m.Serial().Read().empty(), "a hung-up line read something");
  return r.text;
}

TEST(SerialWait, NothingThatArrivesIsMissedAndNothingUnreadSpins) {
  TempDir locks;
  TerminalChild child([&](int) { return Scenario(locks.path()); });
  EXPECT_EQ(child.Finish(30), "");
}

}  // namespace
