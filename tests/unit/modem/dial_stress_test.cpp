// Dialing a busy line on the real terminal machine, again and again, with
// every core of the machine kept busy: the modem's BUSY, whenever it comes
// after the echo of the dial command, always leads to the countdown and the
// next try. Several dialers run at once, each on its own terminal and modem
// line (pseudo-terminals), the modem played by a thread of the dialer's
// process.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/machine_on_line.h"
#include "support/temp_dir.h"
#include "support/terminal_child.h"
#include "tx66/modem/dialing.h"
#include "tx66/program/program.h"

namespace {

constexpr int kDialers = 4;
constexpr int kBusyTries = 4;  // busy answers per dialer; the next try is stopped with a key
// How long after the echo the modem says BUSY: within the echo's answer, as
// its quiet time ends, and later.
constexpr double kBusyDelays[] = {0, 0.03, 0.3, 0.5, 0.55, 0.6, 0.8, 1.3};
// From the BUSY to the next dial command: the 2 s pause, the countdown from
// 1 (about 2 s) and a wide margin for a loaded machine. A BUSY missed holds
// the dialer in its wait for ever.
constexpr double kNextDialWithin = 12;

// One busy loop per core for as long as the test runs; exactly these
// processes are stopped at the end.
class BusyCores {
 public:
  BusyCores() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < std::max(cores, 1L); ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spins = 0;
        for (;;) spins = spins + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> pids_;
};

void Send(int fd, const std::string& bytes) {
  const ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
}

// The next command line the dialer sends, within `seconds`; empty when none
// came.
std::string NextCommand(int modem, std::string& pending, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto cr = pending.find('\r');
    if (cr != std::string::npos) {
      std::string line = pending.substr(0, cr);
      pending.erase(0, cr + 1);
      if (!line.empty()) return line;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{modem, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[256];
    const ssize_t n = read(modem, buf, sizeof buf);
    if (n <= 0) return "";
    pending.append(buf, static_cast<size_t>(n));
  }
}

// One dialer: DialNumber on the real machine against a modem that answers
// every dial with its echo and, a while later, BUSY.
std::string Dialer(int index, const std::string& lockFolder, int requestFd) {
  MachineOnLine line(lockFolder);
  if (!line.failure.empty()) return line.failure;
  const int modem = line.modem;
  Program p(*line.machine);
  p.modem.ComPort = 1;
  p.Configuration.DemonDelay = 1;
  p.Configuration.SoundOn = 0;

  std::string failure;
  std::thread modemSide([&] {
    std::string pending;
    for (int dial = 1;; ++dial) {
      const std::string command = NextCommand(modem, pending, dial == 1 ? 5 : kNextDialWithin);
      if (command != "ATDT555-0103") {
        failure = "dial " + std::to_string(dial) + " never came (" + command + "): the BUSY before it was missed";
        break;
      }
      Send(modem, command + "\r\n");  // the echo
      if (dial > kBusyTries) break;
      const double delay = kBusyDelays[(dial + index * kBusyTries) % std::size(kBusyDelays)];
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      Send(modem, "\r\nBUSY\r\n");
    }
    Send(requestFd, "x");  // a key: the dialer stops dialing
  });
  const int result = DialNumber(p, "ATDT", "Busy line", "555-0103", "");
  modemSide.join();
  if (!failure.empty()) return failure;
  return result == 0 ? "" : "DialNumber answered " + std::to_string(result);
}

TEST(DialStress, EveryBusyIsSeenWithEveryCoreBusy) {
  TempDir locks;
  BusyCores busy;
  std::vector<std::unique_ptr<TerminalChild>> dialers;
  for (int i = 0; i < kDialers; ++i)
    dialers.push_back(std::make_unique<TerminalChild>([&, i](int requestFd) { return Dialer(i, locks.path(), requestFd); }));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  for (bool all = false; !all && std::chrono::steady_clock::now() < end;) {
    all = true;
    for (auto& d : dialers) all = d->Serve(10) && all;
  }
  for (int i = 0; i < kDialers; ++i) EXPECT_EQ(dialers[i]->Finish(0), "") << "dialer " << i;
}

}  // namespace
