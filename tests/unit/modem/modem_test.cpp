// The modem operations: choosing and opening the port from COMPORT, the
// start-up initialisation, the reset, reading an answer (also across midnight
// and from a line that never falls silent), and hanging up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/linux/serial_port.h"
#include "platform/sim/sim_modem.h"
#include "support/fixture.h"
#include "tx66/modem/modem.h"

namespace {

class ModemTest : public SimTest {
 protected:
  ModemTest() {
    auto m = std::make_unique<SimModem>(sim.clock);
    modem = m.get();
    sim.serial = std::move(m);
  }
  // The port open as start-up leaves it.
  void Connect() {
    ASSERT_EQ(modem->Open("COM1:1200 ,,,,OP6000"), 0);
    p->modem.ComPort = 1;
  }
  double Now() { return sim.clock.TimeOfDay(); }
  // A pseudo-terminal for the real serial port: its master, and the path of
  // the port in `slave`; -1 when there is none.
  static int OpenPseudoTerminal(std::string& slave) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    slave = ptsname(master);
    return master;
  }
  SimModem* modem;
};

TEST_F(ModemTest, ComPortSetupFollowsComportAndFallsBackFromCom1Only) {
  const std::string com1 = "COM1:1200 ,,,,OP6000", com2 = "COM2:1200 ,,,,OP6000";
  struct {
    std::optional<std::string> comport;  // unset when empty
    std::vector<std::string> absent;      // ports that do not open
    std::vector<std::string> opens;
    int16_t comPort;
  } cases[] = {
      {std::nullopt, {}, {com1}, 1},
      {std::nullopt, {"COM1"}, {com1, com2}, 2},
      {std::nullopt, {"COM1", "COM2"}, {com1, com2}, 0},
      {"2:2400", {"COM2"}, {"COM2:2400 ,,,,OP6000"}, 0},
      {"2:300", {}, {"COM2:300 ,,,,OP6000"}, 2},
      {"3:1200", {}, {com1}, 1},
      {":9600", {}, {"COM1:9600 ,,,,OP6000"}, 1},
      {"1:", {}, {com1}, 1},
      {"2", {}, {com2}, 2},
      {"1:2400", {"COM1"}, {"COM1:2400 ,,,,OP6000", "COM2:2400 ,,,,OP6000"}, 2},
  };
  for (const auto& c : cases) {
    const std::string label = c.comport.value_or("(unset)");
    sim.host.env.erase("COMPORT");
    if (c.comport) sim.host.env["COMPORT"] = *c.comport;
    modem->ClearLog();
    modem->openResult = [&](const std::string& device) {
      for (const auto& a : c.absent)
        if (device.rfind(a, 0) == 0) return static_cast<int>(err::DeviceUnavailable);
      return 0;
    };
    p->modem.ComPort = -5;
    ComPortSetup(*p);
    EXPECT_EQ(modem->Opens(), c.opens) << label;
    EXPECT_EQ(p->modem.ComPort, c.comPort) << label;
    EXPECT_EQ(modem->IsOpen(), c.comPort != 0) << label;
    EXPECT_EQ(tk().ErrorNumber, c.comPort == 0 ? err::DeviceUnavailable : 0) << label;
  }
}

// The real serial port on a pseudo-terminal: a speed the port does not know is a
// failed open like any other, and the program goes on without a modem.
TEST_F(ModemTest, AnUnknownSpeedIsAFailedOpenNotTheEnd) {
  std::string slave;
  const int master = OpenPseudoTerminal(slave);
  ASSERT_GE(master, 0);
  sim.serial = std::make_unique<LinuxSerialPort>(slave, dir.File("no-such-port"), dir.path());

  sim.host.env["COMPORT"] = "1:1234";
  ComPortSetup(*p);
  EXPECT_EQ(p->modem.ComPort, 0);
  EXPECT_FALSE(sim.Serial().IsOpen());

  sim.host.env["COMPORT"] = "1:2400";
  ComPortSetup(*p);
  EXPECT_EQ(p->modem.ComPort, 1);
  EXPECT_TRUE(sim.Serial().IsOpen());
  sim.serial.reset();
  close(master);
}

// The real serial port, locked by another program (a live process's UUCP
// lock): no modem, and the program knows why; a port that is missing is no
// modem without that.
TEST_F(ModemTest, APortAnotherProgramHasIsNoModemInUse) {
  std::string slave;
  const int master = OpenPseudoTerminal(slave);
  ASSERT_GE(master, 0);
  const std::string link = dir.File("modem");
  ASSERT_EQ(symlink(slave.c_str(), link.c_str()), 0);
  dir.Write("LCK..modem", "         1\n");  // init lives
  sim.serial = std::make_unique<LinuxSerialPort>(link, dir.File("no-such-port"), dir.path(), dir.path());
  ComPortSetup(*p);
  EXPECT_EQ(p->modem.ComPort, 0);
  EXPECT_TRUE(p->modem.PortInUse);

  unlink(dir.File("LCK..modem").c_str());
  sim.serial = std::make_unique<LinuxSerialPort>(dir.File("no-such-port"), dir.File("no-such-port"), dir.path());
  ComPortSetup(*p);
  EXPECT_EQ(p->modem.ComPort, 0);
  EXPECT_FALSE(p->modem.PortInUse);
  sim.serial.reset();
  close(master);
}

TEST_F(ModemTest, SendModemInitWritesTheStringThenPausesAndDiscardsTheAnswer) {
  struct {
    std::string init;
    bool port;
    std::vector<std::string> writes;
    double leastSeconds;  // the pause, and the quiet time when there is a port
  } cases[] = {
      {"ATE1Q0V1X6", true, {"ATE1Q0V1X6\r"}, 0.9},
      {"", true, {}, 0.9},
      {"ATE1Q0V1X6", false, {}, 0.5},
  };
  for (const auto& c : cases) {
    const std::string label = c.init + (c.port ? " with a port" : " without");
    modem->ClearLog();
    p->modem.ComPort = 0;
    if (c.port) Connect();
    p->Configuration.ModemInit = c.init;
    const double start = Now();
    SendModemInit(*p);
    EXPECT_EQ(modem->Writes(), c.writes) << label;
    EXPECT_GE(Now() - start, c.leastSeconds) << label;
    EXPECT_LT(Now() - start, c.leastSeconds + 0.5) << label;
    EXPECT_EQ(modem->Read(), "") << label << ": the echo and OK are read";
  }
}

TEST_F(ModemTest, ResetModemDrainsThenSendsAtzAndTheInitString) {
  Connect();
  p->Configuration.ModemInit = "ATE1Q0V1X6";
  modem->Inject("\r\nRING\r\n");
  const double start = Now();
  ResetModem(*p);
  EXPECT_EQ(modem->Writes(), (std::vector<std::string>{"ATZ\r", "ATE1Q0V1X6\r"}));
  EXPECT_GE(Now() - start, 2.0);
  EXPECT_EQ(modem->Read().find("RING"), std::string::npos);

  modem->ClearLog();
  p->modem.ComPort = 0;
  ResetModem(*p);
  EXPECT_TRUE(modem->Writes().empty());
}

TEST_F(ModemTest, ReadModemAnswerCollectsUntilTheQuietTime) {
  struct {
    const char* name;
    std::vector<std::pair<double, std::string>> arrivals;  // seconds from the start, bytes
    std::string answer;
  } cases[] = {
      {"ok", {{0, "OK\r\n"}}, "OK "},
      {"echo and busy", {{0, "ATDT123\r\n"}, {0.2, "BUSY\r\n"}}, "ATDT123 BUSY "},
      {"framed result", {{0, "\r\nNO CARRIER\r\n"}}, " NO CARRIER "},
      {"a pause shorter than the quiet time", {{0, "RING"}, {0.4, "ING"}}, "RINGING"},
      {"a pause longer than the quiet time", {{0, "RING"}, {0.8, "ING"}}, "RING"},
      {"silence", {}, ""},
  };
  Connect();
  for (const auto& c : cases) {
    modem->Read();
    sim.clock.Set(5, 19, 1991, 12, 0, 0);
    for (const auto& [when, bytes] : c.arrivals) modem->InjectAfter(when, bytes);
    std::string answer = "stale";
    ReadModemAnswer(*p, answer, 0.5);
    EXPECT_EQ(answer, c.answer) << c.name;
  }
  // The second part came after the answer was taken: it waits for the next read.
  std::string answer;
  ReadModemAnswer(*p, answer, 0.5);
  EXPECT_EQ(answer, "ING");
}

TEST_F(ModemTest, ReadModemAnswerWithoutAModemLeavesTheAnswer) {
  std::string answer = "as set";
  const double start = Now();
  ReadModemAnswer(*p, answer, 0.5);
  EXPECT_EQ(answer, "as set");
  EXPECT_EQ(Now(), start);
}

TEST_F(ModemTest, TheQuietTimeRunsAcrossMidnight) {
  Connect();
  sim.clock.Set(5, 19, 1991, 23, 59, 59.8);
  std::string answer = "stale";
  ReadModemAnswer(*p, answer, 0.5);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(sim.clock.day, 20);
  EXPECT_LT(Now(), 0.5);
}

// A port that answers every read with more bytes, as a modem flooding the line.
class FloodingPort : public SerialPort {
 public:
  int Open(const std::string&) override { return 0; }
  void Close() override {}
  bool IsOpen() const override { return true; }
  int Write(const std::string&) override { return 0; }
  std::string Read() override {
    ++reads;
    return std::string(64, 'x');
  }
  long reads = 0;
};

TEST_F(ModemTest, ALineThatNeverFallsSilentEndsEachReadAndDrain) {
  auto port = std::make_unique<FloodingPort>();
  FloodingPort& flood = *port;
  sim.serial = std::move(port);
  p->modem.ComPort = 1;
  std::string answer;
  ReadModemAnswer(*p, answer, 0.5);
  EXPECT_FALSE(answer.empty());
  EXPECT_LE(answer.size(), 4096u);
  flood.reads = 0;
  DrainComInput(*p);
  EXPECT_GT(flood.reads, 1);
  EXPECT_LE(flood.reads, 2000);
}

TEST_F(ModemTest, HangUpSendsAth0AndGivesAFailingModemUp) {
  HangUp(*p);  // no modem: nothing happens
  EXPECT_TRUE(modem->Writes().empty());
  EXPECT_EQ(p->modem.ComPort, 0);

  Connect();
  modem->Inject("\r\nNO CARRIER\r\n");
  HangUp(*p);
  EXPECT_EQ(modem->Writes(), std::vector<std::string>{"ATH0\r"});
  EXPECT_EQ(p->modem.ComPort, 1);
  EXPECT_EQ(modem->Read().find("NO CARRIER"), std::string::npos) << "what waited was drained first";

  modem->writeError = err::DeviceTimeout;
  HangUp(*p);
  EXPECT_EQ(p->modem.ComPort, 0);
  EXPECT_EQ(tk().ErrorNumber, err::DeviceTimeout);
  EXPECT_TRUE(modem->IsOpen()) << "the port stays open";
}

}  // namespace
