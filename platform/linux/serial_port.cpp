#include "platform/linux/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/text.h"
#include "platform/errors.h"

namespace {

// The ports this process has locked, for ReleaseAllLocks(): filled outside
// signal handlers, read by plain system calls in them.
constexpr int kLockNames = 2;  // the name the port was given, and its device's
struct LockSlot {
  volatile sig_atomic_t used;
  pid_t owner;  // a forked child that exits must not unlock its parent's port
  int fd;
  char lockFiles[kLockNames][PATH_MAX];
};
constexpr int SlotCount = 4;
LockSlot slots[SlotCount];

int OpenError(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case EIO: return err::DeviceIOError;
    default: return err::DeviceUnavailable;  // ENOENT, ENODEV, ENXIO, EBUSY, not a terminal ...
  }
}

long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

speed_t SpeedConstant(unsigned long bps) {
  static const struct {
    unsigned long bps;
    speed_t constant;
  } speeds[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  for (const auto& s : speeds)
    if (s.bps == bps) return s.constant;
  return B0;
}

// How much of a lock file is read: the ASCII form is 11 bytes.
constexpr size_t kLockFileBytes = 31;

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 9;
}

// The UUCP name of a device's lock: "LCK.." + its path below the device
// folder (or /dev) with "/" as "_" (LCK..ttyS0, LCK..pts_3), or its last part
// when it lies elsewhere.
std::string LockName(std::string p, const std::string& deviceFolder) {
  if (p.rfind(deviceFolder + "/", 0) == 0) {
    p.erase(0, deviceFolder.size() + 1);
  } else if (p.rfind("/dev/", 0) == 0) {
    p.erase(0, 5);
  } else if (auto slash = p.rfind('/'); slash != std::string::npos) {
    p.erase(0, slash + 1);
  }
  for (char& c : p)
    if (c == '/') c = '_';
  return "LCK.." + p;
}

// The names a port is locked under, as other serial programs name their
// locks: the device's own (the real path of a link) and, for a port named by
// a symbolic link in the device folder (/dev/modem), the link's name too. A
// link elsewhere (in a user's folder) names no device for other programs.
std::vector<std::string> LockNames(const std::string& device, const std::string& deviceFolder) {
  char real[PATH_MAX];
  std::vector<std::string> names = {LockName(realpath(device.c_str(), real) ? real : device, deviceFolder)};
  const std::string given = LockName(device, deviceFolder);
  if (device.rfind(deviceFolder + "/", 0) == 0 && given != names[0]) names.insert(names.begin(), given);
  return names;
}

// The process named in a lock file (its first bytes); 0 when unreadable.
pid_t LockOwner(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[kLockFileBytes] = {};
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? LockFileOwner(std::string_view(buf, static_cast<size_t>(n))) : 0;
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Takes the lock file `lockName` in `folder`: 0 when taken (its path in
// `taken`) or when the folder cannot hold lock files (the flock still guards
// the port then); DeviceUnavailable while a live process holds it. A lock
// left by a dead process is removed.
int TakeLockFile(const std::string& folder, const std::string& lockName, std::string& taken) {
  std::string file = folder + "/" + lockName;
  std::string temp = folder + "/LTMP." + std::to_string(getpid());
  unlink(temp.c_str());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return 0;  // not writable here: go on without a lock file
  char text[16];
  int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
  bool written = write(fd, text, len) == len;
  close(fd);
  int result = 0;
  // The link makes the complete file appear at once or not at all.
  for (int attempt = 0; written && attempt < 2; ++attempt) {
    if (link(temp.c_str(), file.c_str()) == 0) {
      taken = file;
      break;
    }
    if (errno != EEXIST) break;  // a folder without links: go on without a lock file
    if (Alive(LockOwner(file))) {
      result = err::DeviceUnavailable;
      break;
    }
    unlink(file.c_str());  // stale
    result = err::DeviceUnavailable;  // unless the next attempt takes it
  }
  if (!taken.empty()) result = 0;
  unlink(temp.c_str());
  return result;
}

void RegisterExitHandler() {
  static bool registered = false;
  if (!registered) std::atexit(LinuxSerialPort::ReleaseAllLocks);
  registered = true;
}

}  // namespace

pid_t LockFileOwner(std::string_view contents) {
  if (contents.size() == 4 && contents.find_first_not_of(" 0123456789\n") != std::string_view::npos) {
    int32_t pid;
    std::memcpy(&pid, contents.data(), 4);
    return pid > 0 ? static_cast<pid_t>(pid) : 0;
  }
  // Blanks, then the decimal number; anything else, or a number beyond a
  // process number, names no process.
  size_t at = contents.find_first_not_of(' ');
  int64_t pid = 0;
  for (; at < contents.size() && contents[at] >= '0' && contents[at] <= '9'; ++at) {
    pid = pid * 10 + (contents[at] - '0');
    if (pid > INT32_MAX) return 0;
  }
  return static_cast<pid_t>(pid);
}

LinuxSerialPort::LinuxSerialPort(std::string com1Path, std::string com2Path, std::string lockFolder,
                                 std::string deviceFolder)
    : com1_(std::move(com1Path)),
      com2_(std::move(com2Path)),
      lockFolder_(std::move(lockFolder)),
      deviceFolder_(std::move(deviceFolder)) {}

LinuxSerialPort::~LinuxSerialPort() { Close(); }

void LinuxSerialPort::ReleaseAllLocks() {
  pid_t self = getpid();
  for (auto& s : slots) {
    if (!s.used || s.owner != self) continue;
    for (char* file : s.lockFiles) {
      if (file[0] != '\0') unlink(file);
      file[0] = '\0';
    }
    if (s.fd >= 0) flock(s.fd, LOCK_UN);
  }
}

void LinuxSerialPort::HangUpAll() {
  static constexpr char kHangUp[] = "ATH0\r";
  pid_t self = getpid();
  for (auto& s : slots) {
    if (!s.used || s.owner != self || s.fd < 0) continue;
    const ssize_t ignored = write(s.fd, kHangUp, sizeof kHangUp - 1);  // non-blocking: never waits
    (void)ignored;
  }
}

int LinuxSerialPort::Parse(const std::string& text, Settings& s) {
  const std::string t = Upper(text);
  if (t.size() < 4 || t.compare(0, 3, "COM") != 0 || !std::isdigit(static_cast<unsigned char>(t[3])))
    return err::BadFileName;
  s.port = t[3] - '0';
  if (s.port < 1 || s.port > 2) return err::DeviceUnavailable;
  std::vector<std::string> fields;
  if (t.size() > 4) {
    if (t[4] != ':') return err::BadFileName;
    std::string::size_type start = 5, comma;
    while ((comma = t.find(',', start)) != std::string::npos) {
      fields.push_back(Trim(t.substr(start, comma - start)));
      start = comma + 1;
    }
    fields.push_back(Trim(t.substr(start)));
  }
  fields.resize(std::max<std::size_t>(fields.size(), 4));
  std::string speed = fields[0].substr(0, fields[0].find(' '));  // a blank ends the speed
  if (speed.empty()) speed = "300";                                 // the device's default
  s.speed = AllDigits(speed) ? SpeedConstant(std::stoul(speed)) : B0;
  if (s.speed == B0) return err::BadFileName;
  if (!fields[1].empty()) {
    if (fields[1].size() != 1 || std::string("NEOSM").find(fields[1][0]) == std::string::npos)
      return err::BadFileName;
    s.parity = fields[1][0];
  }
  if (!fields[2].empty()) {
    if (fields[2].size() != 1 || fields[2][0] < '5' || fields[2][0] > '8') return err::BadFileName;
    s.dataBits = fields[2][0] - '0';
  }
  if (!fields[3].empty()) {
    if (fields[3] != "1" && fields[3] != "2") return err::BadFileName;
    s.stopBits = fields[3][0] - '0';
  }
  // Options: OPn is the time to wait for the modem's lines; the others (RS,
  // CS, DS, CD, LF, BIN, ...) change nothing here.
  for (std::size_t i = 4; i < fields.size(); ++i)
    if (fields[i].size() > 2 && fields[i].compare(0, 2, "OP") == 0 && AllDigits(fields[i].substr(2)))
      s.waitMs = std::stol(fields[i].substr(2));
  return 0;
}

int LinuxSerialPort::Open(const std::string& deviceText) {
  Close();
  Settings s;
  if (int e = Parse(deviceText, s)) return e;
  const std::string& path = s.port == 1 ? com1_ : com2_;
  if (path.empty()) return err::DeviceUnavailable;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return OpenError(errno);

  std::vector<std::string> lockFiles;
  auto fail = [&](int e) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    for (const std::string& file : lockFiles) unlink(file.c_str());
    return e;
  };
  inUse_ = false;
  for (const std::string& name : LockNames(path, deviceFolder_)) {
    std::string taken;
    if (int e = TakeLockFile(lockFolder_, name, taken)) {
      inUse_ = true;
      return fail(e);
    }
    if (!taken.empty()) lockFiles.push_back(taken);
  }
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(OpenError(errno));
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    inUse_ = true;
    return fail(err::DeviceUnavailable);
  }
  if (int e = Configure(s)) return fail(e);
  if (!LinesReady(s.waitMs)) {
    tcsetattr(fd_, TCSANOW, &saved_);
    return fail(err::DeviceTimeout);
  }
  tcflush(fd_, TCIOFLUSH);

  path_ = path;
  lockFiles_ = lockFiles;
  dead_ = false;
  received_.clear();
  dropped_ = 0;
  RegisterExitHandler();
  for (int i = 0; i < SlotCount; ++i) {
    if (slots[i].used) continue;
    slots[i].owner = getpid();
    slots[i].fd = fd_;
    for (int k = 0; k < kLockNames; ++k)
      std::snprintf(slots[i].lockFiles[k], sizeof slots[i].lockFiles[k], "%s",
                    k < static_cast<int>(lockFiles.size()) ? lockFiles[k].c_str() : "");
    slots[i].used = 1;
    slot_ = i;
    break;
  }
  return 0;
}

int LinuxSerialPort::Configure(const Settings& s) {
  if (tcgetattr(fd_, &saved_) != 0) return OpenError(errno);
  termios t = saved_;
  cfmakeraw(&t);
  t.c_iflag &= ~(IXOFF | IXANY | INPCK);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= sizes[s.dataBits - 5] | CLOCAL | CREAD | HUPCL;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  if (s.parity != 'N') t.c_cflag |= PARENB;
  if (s.parity == 'O' || s.parity == 'M') t.c_cflag |= PARODD;
  if (s.parity == 'M' || s.parity == 'S') t.c_cflag |= CMSPAR;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, s.speed);
  cfsetospeed(&t, s.speed);
  // The driver takes what it can, and may answer an error for what it left
  // out (a pseudo-terminal keeps 8 data bits without parity), so what counts
  // is what it took: a speed it cannot take is a failed open.
  tcsetattr(fd_, TCSANOW, &t);
  termios now;
  if (tcgetattr(fd_, &now) != 0 || cfgetospeed(&now) != s.speed || (now.c_lflag & (ICANON | ECHO)) ||
      !(now.c_cflag & CLOCAL)) {
    tcsetattr(fd_, TCSANOW, &saved_);
    return err::BadFileName;
  }
  return 0;
}

bool LinuxSerialPort::LinesReady(long ms) const {
  auto start = std::chrono::steady_clock::now();
  while (true) {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return true;  // no modem lines (a pseudo-terminal)
    if ((bits & (TIOCM_CTS | TIOCM_DSR)) == (TIOCM_CTS | TIOCM_DSR)) return true;
    long left = ms - MsSince(start);
    if (left <= 0) return false;
    poll(nullptr, 0, static_cast<int>(std::min(left, 50L)));
  }
}

short LinuxSerialPort::PollNow(short events) const {
  pollfd p{fd_, events, 0};
  return poll(&p, 1, 0) > 0 ? p.revents : 0;
}

void LinuxSerialPort::Close() {
  if (fd_ < 0) return;
  if (slot_ >= 0) {
    // ReleaseAllLocks() may have removed the lock file already.
    for (const char* file : slots[slot_].lockFiles)
      if (file[0] != '\0') unlink(file);
    slots[slot_].used = 0;
    slot_ = -1;
  }
  if (!dead_) tcsetattr(fd_, TCSANOW, &saved_);
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
  dead_ = false;
  path_.clear();
  lockFiles_.clear();
  received_.clear();
}

int LinuxSerialPort::Write(const std::string& bytes) {
  if (fd_ < 0) return err::BadFileNumber;
  if (dead_ || (PollNow(POLLOUT) & HangUpEvents)) {
    dead_ = true;
    return err::DeviceIOError;
  }
  auto start = std::chrono::steady_clock::now();
  if (!LinesReady(1000)) return err::DeviceTimeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {  // EIO: a USB modem unplugged, a hung-up line
      dead_ = true;
      return err::DeviceIOError;
    }
    long left = 1000 - MsSince(start);
    if (left <= 0) return err::DeviceTimeout;
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(left)) == 0) return err::DeviceTimeout;
    if (p.revents & HangUpEvents) {
      dead_ = true;
      return err::DeviceIOError;
    }
  }
  return 0;
}

std::string LinuxSerialPort::Read() {
  Receive();
  return std::exchange(received_, std::string());
}

void LinuxSerialPort::Receive() {
  if (fd_ < 0 || dead_) return;
  // One call takes at most this much, so a line that floods cannot hold the
  // program here; the rest wakes the next wait.
  constexpr std::size_t kMostPerCall = 4 * ReceiveBufferSize;
  char buf[ReceiveBufferSize];
  for (std::size_t taken = 0; taken < kMostPerCall;) {
    // A terminal set to return at once reads 0 when nothing is waiting, so
    // only a read of 0 after POLLIN means the line has hung up.
    const short revents = PollNow(POLLIN);
    if (!(revents & POLLIN)) {
      if (revents & HangUpEvents) dead_ = true;
      break;
    }
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) {
      received_.append(buf, static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) dead_ = true;  // hung up, vanished
    if (n == 0 || errno != EINTR) break;
  }
  if (received_.size() > ReceiveBufferSize) {
    const std::size_t excess = received_.size() - ReceiveBufferSize;
    received_.erase(0, excess);
    dropped_ += excess;
  }
}

int LinuxSerialPort::WaitFd() const {
  if (fd_ < 0 || dead_) return -1;
  short revents = PollNow(POLLIN);
  if (!(revents & HangUpEvents)) return fd_;
  // A hung-up port would wake every wait at once: it is silent from now on,
  // once what it still holds has been read.
  if (!(revents & POLLIN)) dead_ = true;
  return -1;
}
