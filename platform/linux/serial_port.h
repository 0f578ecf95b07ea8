#pragma once
// The serial port with the modem on Linux: COM1 and COM2 are device paths
// (from TELOXCOM1 and TELOXCOM2, by default /dev/ttyS0 and /dev/ttyS1), driven
// through termios in raw mode.
//
// A port in use by another program is a failed open: the port is locked with
// the UUCP lock file LCK..<name> in the lock folder and with an exclusive
// flock. Both are released by Close, by the destructor and at exit; a signal
// handler that ends the program calls ReleaseAllLocks() first.
//
// A port that hangs up or vanishes turns silent: Read() answers nothing,
// WaitFd() -1 (so an idle wait never wakes for it) and the next Write() 57.
#include <poll.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/devices.h"

// The process a UUCP lock file names, from its contents: ASCII ("%10d\n",
// blanks before the number) or the old binary form of four bytes; 0 when it
// names none (no number, 0, a negative one or one beyond a process number).
pid_t LockFileOwner(std::string_view contents);

class LinuxSerialPort : public SerialPort {
 public:
  LinuxSerialPort(std::string com1Path, std::string com2Path, std::string lockFolder = "/var/lock");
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
  int WaitFd() const override;

  // The path of the device open now (empty when closed).
  const std::string& DevicePath() const { return path_; }
  // The lock file held now (empty when none).
  const std::string& LockFile() const { return lockFile_; }

  // Removes the lock files and closes the ports of this process. Uses only
  // calls that are safe in a signal handler.
  static void ReleaseAllLocks();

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

  std::string com1_, com2_, lockFolder_;
  int fd_ = -1;
  mutable bool dead_ = false;
  std::string path_;
  std::string lockFile_;
  termios saved_{};  // the device's settings before the open, restored by Close
  int slot_ = -1;  // this port's entry in the table ReleaseAllLocks() works on
};
