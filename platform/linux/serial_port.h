#pragma once
// The serial port with the modem on Linux: COM1 and COM2 are device paths
// (from TELOXCOM1 and TELOXCOM2, by default /dev/ttyS0 and /dev/ttyS1), driven
// through termios in raw mode.
//
// A port in use by another program is a failed open: the port is locked with
// the UUCP lock file LCK..<name> in the lock folder (a port named by a
// symbolic link in /dev under the link's name and the device's) and with an
// exclusive flock. All are released by Close, by the destructor and at exit;
// a signal handler that ends the program calls ReleaseAllLocks() first.
//
// What arrives is moved into the port's own receive buffer (the DOS driver's
// ring buffer) by Receive(), which the machine's idle wait calls each time the
// device is readable, and by Read(); Read() hands the buffer over. The buffer
// holds ReceiveBufferSize bytes: when more arrive before the program reads,
// the oldest go, and Dropped() counts them. So the device never stays
// readable with bytes nobody has taken, and nothing that arrives is missed.
//
// A port that hangs up or vanishes turns silent: Read() answers what was
// received before and then nothing, WaitFd() -1 (so an idle wait never wakes
// for it) and the next Write() 57.
#include <poll.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "platform/devices.h"

// The process a UUCP lock file names, from its contents: ASCII ("%10d\n",
// blanks before the number) or the old binary form of four bytes; 0 when it
// names none (no number, 0, a negative one or one beyond a process number).
pid_t LockFileOwner(std::string_view contents);

class LinuxSerialPort : public SerialPort {
 public:
  // The lock files go to lockFolder; deviceFolder is where the devices and
  // their links are named.
  LinuxSerialPort(std::string com1Path, std::string com2Path, std::string lockFolder = "/var/lock",
                  std::string deviceFolder = "/dev");
  ~LinuxSerialPort() override;
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  // "COM1:1200 ,,,,OP6000": the port, its speed, then parity, data bits and
  // stop bits (empty: even, 7, 1) and options, of which OPn (the time in ms to
  // wait for CTS and DSR) is used.
  int Open(const std::string& deviceText) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int Write(const std::string& bytes) override;
  std::string Read() override;
  void Receive() override;
  int WaitFd() const override;

  // The size of the receive buffer, and the bytes it has lost to a full
  // buffer since the port was opened.
  static constexpr std::size_t ReceiveBufferSize = 4096;
  uint64_t Dropped() const { return dropped_; }

  // The path of the device open now (empty when closed).
  const std::string& DevicePath() const { return path_; }
  // The lock files held now: the link's name, when the port was named by a
  // link, then the device's; none where no lock file can be made.
  const std::vector<std::string>& LockFiles() const { return lockFiles_; }
  bool InUse() const override { return inUse_; }

  // Removes the lock files and closes the ports of this process. Uses only
  // calls that are safe in a signal handler.
  static void ReleaseAllLocks();
  // Sends "ATH0" and a carriage return to every port of this process, without
  // waiting for the modem's answer: the way out when the program ends other
  // than by its own quit, for a modem on a line without DTR (a network or USB
  // modem seen as a pseudo-terminal) keeps the call up otherwise. Safe in a
  // signal handler; call it before ReleaseAllLocks().
  static void HangUpAll();

 private:
  // The device settings of a device text.
  struct Settings {
    int port = 0;
    unsigned speed = 0;  // termios speed constant
    char parity = 'E';
    int dataBits = 7;
    int stopBits = 1;
    long waitMs = 1000;  // OP
  };
  static int Parse(const std::string& text, Settings& s);
  int Configure(const Settings& s);
  // Waits until CTS and DSR are up, at most `ms`; true at once when the device
  // does not report them.
  bool LinesReady(long ms) const;
  // The poll events of the device now, without waiting.
  short PollNow(short events) const;
  static constexpr short HangUpEvents = POLLHUP | POLLERR | POLLNVAL;

  std::string com1_, com2_, lockFolder_, deviceFolder_;
  int fd_ = -1;
  mutable bool dead_ = false;
  std::string received_;  // the receive buffer, oldest byte first
  uint64_t dropped_ = 0;
  std::string path_;
  std::vector<std::string> lockFiles_;
  bool inUse_ = false;  // the last open failed because another program has the port
  termios saved_{};  // the device's settings before the open, restored by Close
  int slot_ = -1;  // this port's entry in the table ReleaseAllLocks() works on
};
