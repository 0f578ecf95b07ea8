// The Linux serial port against a pseudo-terminal whose other side the test
// plays: settings, reading and writing, the port locks, and a port that hangs up.
#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace {

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal";
    close(slave);
    slavePath = name;
    lockFile = dir.File("LCK.." + slavePath.substr(5).replace(3, 1, "_"));  // /dev/pts/N -> LCK..pts_N
  }
  void TearDown() override {
    if (master >= 0) close(master);
  }
  LinuxSerialPort MakePort() { return LinuxSerialPort(slavePath, "/nonexistent/ttyS1", dir.path()); }
  // The settings of the terminal as another program sees them.
  termios Settings() const {
    termios t{};
    int fd = open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    return t;
  }
  // What the modem's side receives within a short time.
  std::string Received(std::size_t want) {
    std::string got;
    pollfd p{master, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, 2000) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  // What the port reads, waiting on its descriptor as the machine's idle does.
  std::string ReadPort(SerialPort& port, std::size_t want) {
    std::string got;
    for (int pass = 0; pass < 40 && got.size() < want; ++pass) {
      std::string part = port.Read();
      got += part;
      if (!part.empty()) continue;
      pollfd p{port.WaitFd(), POLLIN, 0};
      poll(&p, 1, 55);
    }
    return got;
  }
  std::string LockContents() const {
    std::ifstream in(lockFile);
    std::stringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("(none)");
  }
  static std::string PidText(pid_t pid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
    return buf;
  }

  TempDir dir;
  int master = -1;
  std::string slavePath, lockFile;
};

TEST_F(SerialPortTest, DeviceTextsAndSettings) {
  // A pseudo-terminal always reports 8 data bits without parity, so the
  // character size and parity cannot be seen here; the stop bits can.
  struct Case {
    const char* text;
    int result;
    speed_t speed;
    bool twoStopBits;
  } cases[] = {
      {"COM1:1200 ,,,,OP6000", 0, B1200, false},
      {"com1:9600,N,8,2 ,,,,OP6000", 0, B9600, true},
      {"COM1:115200 ,,,,OP0", 0, B115200, false},
      {"COM1:1234 ,,,,OP6000", err::BadFileName, 0, false},  // no such speed
      {"COM1:12x0 ,,,,OP6000", err::BadFileName, 0, false},
      {"COM1:1200,Q ,,,,OP6000", err::BadFileName, 0, false},
      {"COM1:1200,E,9 ,,,,OP6000", err::BadFileName, 0, false},
      {"COM2:1200 ,,,,OP6000", err::DeviceUnavailable, 0, false},  // no such device
      {"COM3:1200 ,,,,OP6000", err::DeviceUnavailable, 0, false},
      {"LPT1:", err::BadFileName, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LinuxSerialPort port = MakePort();
    ASSERT_EQ(port.Open(c.text), c.result);
    EXPECT_EQ(port.IsOpen(), c.result == 0);
    if (c.result != 0) {
      EXPECT_EQ(port.WaitFd(), -1);
      EXPECT_EQ(LockContents(), "(none)");  // a failed open leaves no lock
      continue;
    }
    termios t = Settings();
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_FALSE(t.c_cflag & (PARODD | CRTSCTS));
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
  }
  // Close gives the terminal back its own settings.
  EXPECT_TRUE(Settings().c_lflag & ICANON);
}

TEST_F(SerialPortTest, WritesAndReads) {
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  EXPECT_EQ(port.DevicePath(), slavePath);
  EXPECT_EQ(port.Read(), "");  // nothing waiting: at once, empty
  ASSERT_EQ(port.Write("ATDT5551234\r"), 0);
  EXPECT_EQ(Received(12), "ATDT5551234\r");

  ASSERT_GE(port.WaitFd(), 0);
  pollfd p{port.WaitFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  ASSERT_EQ(write(master, "\r\nOK\r\n", 6), 6);
  EXPECT_EQ(poll(&p, 1, 2000), 1);  // the idle wait wakes for the answer
  EXPECT_EQ(ReadPort(port, 6), "\r\nOK\r\n");

  // One read takes at most what one pass may: a flood waits for the next pass.
  std::string flood(10000, 'x');
  ASSERT_EQ(write(master, flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  poll(&p, 1, 2000);
  EXPECT_LE(port.Read().size(), 4096u);
  EXPECT_EQ(port.Write("ATH0\r"), 0);
}

TEST_F(SerialPortTest, AFullLineTimesOutAfterASecond) {
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  std::string block(4096, 'x');
  int result = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000 && result == 0; ++i) {
    start = std::chrono::steady_clock::now();
    result = port.Write(block);  // the other side never reads
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result, err::DeviceTimeout);
  EXPECT_GE(seconds, 0.9);
  EXPECT_LT(seconds, 3);
}

TEST_F(SerialPortTest, LockFileWhileOpen) {
  {
    LinuxSerialPort port = MakePort();
    ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
    EXPECT_EQ(port.LockFiles(), std::vector<std::string>{lockFile});
    EXPECT_EQ(LockContents(), PidText(getpid()));
    port.Close();
    EXPECT_EQ(LockContents(), "(none)");
    ASSERT_EQ(port.Open("COM1:2400 ,,,,OP6000"), 0);
    EXPECT_EQ(LockContents(), PidText(getpid()));
    // What a signal handler calls before the program ends.
    LinuxSerialPort::ReleaseAllLocks();
    EXPECT_EQ(LockContents(), "(none)");
    ASSERT_EQ(port.Open("COM1:2400 ,,,,OP6000"), 0);
  }
  EXPECT_EQ(LockContents(), "(none)");  // the destructor
}

// The way out other than by the program's own quit: the modem is told to hang
// up, without an answer being waited for, also on a line that takes nothing.
TEST_F(SerialPortTest, HangUpAllSendsATH0WithoutWaiting) {
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  LinuxSerialPort::HangUpAll();
  EXPECT_EQ(Received(5), "ATH0\r");
  EXPECT_EQ(LockContents(), PidText(getpid()));  // the lock is ReleaseAllLocks()'s

  std::string block(4096, 'x');
  while (port.Write(block) == 0) {
  }
  const auto start = std::chrono::steady_clock::now();
  LinuxSerialPort::HangUpAll();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
  port.Close();
  LinuxSerialPort::HangUpAll();  // no port open: nothing to do
}

TEST_F(SerialPortTest, ExitReleasesTheLockOfItsOwnProcessOnly) {
  // A process that ends through exit() with its port still open.
  pid_t child = fork();
  if (child == 0) {
    auto* port = new LinuxSerialPort(slavePath, "", dir.path());
    std::exit(port->Open("COM1:1200 ,,,,OP6000") == 0 && access(lockFile.c_str(), F_OK) == 0 ? 0 : 2);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(LockContents(), "(none)");

  // A child forked while the port is open (such as the shell) leaves the
  // lock alone when it exits.
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  child = fork();
  if (child == 0) std::exit(0);
  waitpid(child, &status, 0);
  EXPECT_EQ(LockContents(), PidText(getpid()));
}

TEST_F(SerialPortTest, APortInUseIsAFailedOpen) {
  LinuxSerialPort first = MakePort();
  LinuxSerialPort second = MakePort();
  ASSERT_EQ(first.Open("COM1:1200 ,,,,OP6000"), 0);
  EXPECT_EQ(second.Open("COM1:1200 ,,,,OP6000"), err::DeviceUnavailable);
  EXPECT_TRUE(second.InUse());
  EXPECT_EQ(LockContents(), PidText(getpid()));  // still the first one's
  first.Close();
  EXPECT_EQ(second.Open("COM1:1200 ,,,,OP6000"), 0);
  second.Close();

  // Where no lock file can be made, the flock still guards the port.
  LinuxSerialPort third(slavePath, "", dir.File("no-such-folder"));
  LinuxSerialPort fourth(slavePath, "", dir.File("no-such-folder"));
  ASSERT_EQ(third.Open("COM1:1200 ,,,,OP6000"), 0);
  EXPECT_TRUE(third.LockFiles().empty());
  EXPECT_EQ(fourth.Open("COM1:1200 ,,,,OP6000"), err::DeviceUnavailable);
  EXPECT_TRUE(fourth.InUse());
}

TEST_F(SerialPortTest, LockOfADeadProcessIsRemovedALiveOneHolds) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  dir.Write(lockFile.substr(dir.path().size() + 1), PidText(child));
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  EXPECT_EQ(LockContents(), PidText(getpid()));
  port.Close();

  dir.Write(lockFile.substr(dir.path().size() + 1), PidText(1));  // init lives
  EXPECT_EQ(port.Open("COM1:1200 ,,,,OP6000"), err::DeviceUnavailable);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(LockContents(), PidText(1));
}

// A port named by a symbolic link among the devices (/dev/modem) is locked
// under the link's name and the device's, as other serial programs name their
// locks; a live lock under either keeps the port closed and leaves no lock of
// ours. The test's folder stands for /dev.
TEST_F(SerialPortTest, APortNamedByALinkIsLockedUnderBothNames) {
  const std::string link = dir.File("modem");
  ASSERT_EQ(symlink(slavePath.c_str(), link.c_str()), 0);
  const std::string linkLock = dir.File("LCK..modem");
  const auto exists = [](const std::string& file) { return access(file.c_str(), F_OK) == 0; };
  {
    LinuxSerialPort elsewhere(link, "", dir.path());  // a link outside the device folder
    ASSERT_EQ(elsewhere.Open("COM1:1200 ,,,,OP6000"), 0);
    EXPECT_EQ(elsewhere.LockFiles(), std::vector<std::string>{lockFile});
  }
  {
    LinuxSerialPort port(link, "", dir.path(), dir.path());
    ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
    EXPECT_EQ(port.LockFiles(), (std::vector<std::string>{linkLock, lockFile}));
    EXPECT_EQ(dir.Read("LCK..modem"), PidText(getpid()));
    EXPECT_EQ(LockContents(), PidText(getpid()));
    LinuxSerialPort::ReleaseAllLocks();  // as on an ending signal
    EXPECT_FALSE(exists(linkLock));
    EXPECT_FALSE(exists(lockFile));
    ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  }
  EXPECT_FALSE(exists(linkLock)) << "the destructor";
  EXPECT_FALSE(exists(lockFile));

  // Another program's live lock under either name, and the device's lock
  // when the port is named by the device itself.
  struct {
    const char* held;
    std::string path;
  } const cases[] = {{"LCK..modem", link}, {"device", link}, {"device", slavePath}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " held, opening " + c.path);
    const std::string held = c.held == std::string("device") ? lockFile : linkLock;
    dir.Write(held.substr(dir.path().size() + 1), PidText(1));  // init lives
    LinuxSerialPort port(c.path, "", dir.path(), dir.path());
    EXPECT_EQ(port.Open("COM1:1200 ,,,,OP6000"), err::DeviceUnavailable);
    EXPECT_TRUE(port.InUse());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(dir.Read(held.substr(dir.path().size() + 1)), PidText(1));
    EXPECT_FALSE(exists(held == lockFile ? linkLock : lockFile)) << "no lock of ours left";
    unlink(held.c_str());
  }
}

TEST_F(SerialPortTest, APortThatHangsUpTurnsSilent) {
  LinuxSerialPort port = MakePort();
  ASSERT_EQ(port.Open("COM1:1200 ,,,,OP6000"), 0);
  ASSERT_EQ(port.Write("AT\r"), 0);
  close(master);  // the modem simulator ends
  master = -1;
  // The idle wait stops watching the port at once (a hung-up descriptor would
  // wake every wait), reads answer nothing without waiting, writes fail.
  EXPECT_EQ(port.WaitFd(), -1);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(port.Read(), "");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1);
  EXPECT_EQ(port.WaitFd(), -1);
  EXPECT_EQ(port.Write("ATH0\r"), err::DeviceIOError);
  EXPECT_EQ(port.Write("ATH0\r"), err::DeviceIOError);
  EXPECT_TRUE(port.IsOpen());  // the program keeps its channel, and the lock
  EXPECT_EQ(LockContents(), PidText(getpid()));
}

}  // namespace

namespace {

TEST(LockFileOwner, AsciiAndBinaryForms) {
  struct {
    std::string contents;
    pid_t owner;
  } const kCases[] = {
      {"      1234\n", 1234},
      {"1234", 1234},                               // four digits are the ASCII form
      {std::string("\xd2\x04\0\0", 4), 1234},       // the old binary form
      {std::string("\xff\xff\xff\xff", 4), 0},      // a negative one names none
      {"  99999999999\n", 0},                       // beyond a process number
      {"", 0},
      {"no number\n", 0},
      {"         0\n", 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(LockFileOwner(c.contents), c.owner) << c.contents;
}

}  // namespace
