// The softphone's control connection as a COM port.
#include "platform/linux/softphone_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "platform/errors.h"

namespace {
// Each address of the host gets this time in turn: three that do not answer take up to 6000 ms.
constexpr int kConnectMs = 2000;
// The time for all the commands of one SendCommands() call together, not for each send.
constexpr int kWriteMs = 1000;
// Checked before each recv, so a call can go over it: with 65535 bytes taken, one more recv may
// add 4096.
constexpr std::size_t kMostPerReceive = 65536;

// The connections of this process, for HangUpDialling(): filled outside
// signal handlers, read by plain system calls in them.
struct DialSlot {
  // Set last in Open() and cleared before the socket is closed, so a handler that finds it set
  // finds a valid fd.
  volatile sig_atomic_t used;
  volatile sig_atomic_t dialling;
  int fd;
};
// A port opened while all four slots are taken still works, but with slot_ at -1 HangUpDialling()
// does not reach it.
constexpr int kSlots = 4;
DialSlot slots[kSlots];
// The hang-up a signal handler sends, made before any signal can come.
const std::string& SignalHangUp() {
  static const std::string message = Netstring(SoftphoneCommand("hangup", "", "end"));
  return message;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A connected socket to host:port within kConnectMs; -1 when there is none.
int Connect(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int r = connect(fd, a->ai_addr, a->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      // The socket does not block, so connect() is still under way here. It becomes writable on
      // failure as well as on success; SO_ERROR tells which.
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (poll(&p, 1, kConnectMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
        r = 0;
    }
    if (r != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}
}  // namespace

SoftphonePort::SoftphonePort(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {
  // Builds the message now, since building it first inside a signal handler would allocate memory
  // there.
  SignalHangUp();
}

SoftphonePort::~SoftphonePort() { Close(); }

// The device text is ignored: the host and port given to the constructor decide where to connect.
int SoftphonePort::Open(const std::string&) {
  Close();
  fd_ = Connect(host_, port_);
  if (fd_ < 0) return err::DeviceUnavailable;
  dead_ = false;
  // A fresh reader and translator, so that half a message or a call from the last connection does
  // not leak into this one.
  reader_ = NetstringReader();
  translator_ = SoftphoneTranslator();
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].used) continue;
    slots[i].fd = fd_;
    slots[i].dialling = 0;
    slots[i].used = 1;
    slot_ = i;
    break;
  }
  return 0;
}

void SoftphonePort::Close() {
  if (slot_ >= 0) slots[slot_].used = 0;
  slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void SoftphonePort::NoteDialling() {
  if (slot_ >= 0) slots[slot_].dialling = translator_.Dialling() ? 1 : 0;
}

// The program's bytes never go out as they are: the translator turns them into commands, and those
// are sent.
int SoftphonePort::Write(const std::string& bytes) {
  if (fd_ < 0) return err::BadFileNumber;
  if (dead_) return err::DeviceIOError;
  translator_.FromProgram(bytes, Now());
  const int e = SendCommands();
  // Noted even when sending failed, as the translator's state may have changed already.
  NoteDialling();
  return e;
}

int SoftphonePort::SendCommands() {
  std::string out;
  for (const std::string& command : translator_.TakeCommands()) out += Netstring(command);
  std::size_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (sent < out.size()) {
    // Without MSG_NOSIGNAL, a connection closed at the other end would raise SIGPIPE and by
    // default end the program.
    const ssize_t n = send(fd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      dead_ = true;
      return err::DeviceIOError;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // Counted from the start of the call: after 300 ms, poll waits at most 700 more.
    const int left = kWriteMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
    pollfd p{fd_, POLLOUT, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) return err::DeviceTimeout;
  }
  return 0;
}

void SoftphonePort::Receive() {
  if (fd_ < 0 || dead_) return;
  char buffer[4096];
  for (std::size_t taken = 0; taken < kMostPerReceive;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // Zero bytes mean the other end has closed the connection.
    if (n <= 0) {
      dead_ = true;
      break;
    }
    taken += static_cast<std::size_t>(n);
    const double now = Now();
    for (const std::string& message : reader_.Add(std::string_view(buffer, static_cast<std::size_t>(n))))
      translator_.FromSoftphone(ReadSoftphoneEvent(message), now);
    if (reader_.Broken()) dead_ = true;
  }
  // A softphone that has gone takes its call with it.
  if (dead_ && translator_.Dialling()) {
    SoftphoneEvent closed;
    closed.isEvent = true;
    closed.type = "CALL_CLOSED";
    translator_.FromSoftphone(closed, Now());
  }
  NoteDialling();
}

std::string SoftphonePort::Read() {
  // On a dead connection this returns at once, and the translator can still hand over what it
  // holds.
  Receive();
  return translator_.TakeAnswer(Now());
}

// A closed connection stays readable, so handing out its fd would wake each wait at once.
int SoftphonePort::WaitFd() const { return fd_ >= 0 && !dead_ ? fd_ : -1; }

void SoftphonePort::HangUpDialling() {
  const std::string& message = SignalHangUp();
  for (DialSlot& s : slots) {
    if (!s.used || !s.dialling) continue;
    [[maybe_unused]] const ssize_t n = send(s.fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
}
