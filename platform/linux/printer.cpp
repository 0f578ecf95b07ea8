// The printer on Linux: a device or file, a print command or the spooler,
// each written in blocks as the program sends the job. Every wait is bounded,
// by the slice the program asks for and by the time-out without progress, so
// a printer that takes nothing never hangs the program; SIGPIPE is ignored
// while bytes go out, so a device whose reader has gone is a device fault,
// not the end of the program. The program keeps the read end of a command's
// input, so it sees how much of the job the command has taken, and a command
// that ends before taking it all is a failure, never a job that printed.
#include "platform/linux/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"

namespace {
constexpr char kEsc = 27;
constexpr char kCondensed = 15;
constexpr char kLineFeed = 10;
constexpr char kFormFeed = 12;
constexpr std::string_view kCommandMark = "|";
constexpr std::string_view kSpooler = "lp-text";
// The spooler's option for 17 characters per inch, the condensed print.
constexpr const char* kCondensedOption = "cpi=17";
// The longest sleep between two looks at a command that runs: its end does
// not wake a poll() on its pipes.
constexpr double kCommandStep = 0.02;
// A writer that never sends (it only writes and ends jobs) waits for the
// printer once this much is queued, so the queue stays bounded.
constexpr size_t kMostQueued = 1 << 20;
// The first line of a command's errors is kept up to this length.
constexpr size_t kReasonLength = 160;

double SteadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The error number of a failed write, open or close.
int PrinterError(int e) { return e == ENOSPC || e == EDQUOT ? err::OutOfPaper : err::DeviceFault; }

// "No such file or directory: /x/y.prn".
std::string ErrnoReason(int e, const std::string& path) { return std::string(std::strerror(e)) + ": " + path; }

// SIGPIPE ignored for the lifetime of the guard: a write to a reader that has
// gone answers EPIPE instead.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction old_ {};
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int PollMs(double seconds) { return static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000)); }

}  // namespace

bool HoldsPrintable(const std::string& job) {
  for (size_t i = 0; i < job.size(); ++i) {
    if (job[i] == kEsc) ++i;
    else if (static_cast<unsigned char>(job[i]) >= 32) return true;
  }
  return false;
}

namespace {
// Appends the spooler's text of some bytes of a job; `escapeOpen` carries an
// escape at the end of one piece over to the next.
void AppendSpoolerText(std::string_view bytes, std::string& text, bool& condensed, bool& escapeOpen) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (escapeOpen) escapeOpen = false;  // the reset and any other escape sequence
    else if (b == kEsc) escapeOpen = true;
    else if (b == kCondensed) condensed = true;
    else if (b == kLineFeed || b == kFormFeed) text += c;
    else if (b >= 32) text += cp437::ToUtf8(std::string_view(&c, 1));
    // carriage returns and other control codes: the spooler's text has none
  }
}
}  // namespace

std::string SpoolerText(const std::string& job, bool& condensed) {
  std::string text;
  bool escapeOpen = false;
  AppendSpoolerText(job, text, condensed, escapeOpen);
  return text;
}

LinuxPrinter::LinuxPrinter(std::string target, double timeoutSeconds) : timeout_(timeoutSeconds) {
  if (target.starts_with(kCommandMark)) {
    kind_ = Kind::Command;
    command_ = target.substr(kCommandMark.size());
  } else if (target == kSpooler) {
    kind_ = Kind::Spooler;
  } else if (target.starts_with(std::string(kSpooler) + ":")) {
    kind_ = Kind::Spooler;
    queue_ = target.substr(kSpooler.size() + 1);
  } else {
    path_ = std::move(target);
  }
}

LinuxPrinter::~LinuxPrinter() { ResetJob(); }

const char* LinuxPrinter::Who() const { return kind_ == Kind::Spooler ? "lp" : "command"; }

std::string LinuxPrinter::TimeoutText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", timeout_);
  return text;
}

int LinuxPrinter::Fail(int error, const std::string& reason) {
  if (jobError_ == 0) {
    jobError_ = error;
    reason_ = reason;
  }
  return jobError_;
}

int LinuxPrinter::OpenPath() {
  if (fd_ >= 0) return 0;
  const std::string& path = path_.empty() ? defaultFile_ : path_;
  if (path.empty()) return Fail(err::DeviceFault, "no printer file");
  do fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return Fail(PrinterError(errno), ErrnoReason(errno, path));
  return 0;
}

int LinuxPrinter::StartCommand() {
  std::vector<std::string> args;
  if (kind_ == Kind::Command) {
    args = program_.empty() ? std::vector<std::string>{"/bin/sh", "-c", command_} : program_;
  } else {
    args = {"lp"};
    if (!queue_.empty()) args.insert(args.end(), {"-d", queue_});
    if (condensed_) args.insert(args.end(), {"-o", kCondensedOption});
  }
  int input[2], errors[2];
  if (pipe2(input, O_CLOEXEC) != 0) return Fail(err::DeviceFault, ErrnoReason(errno, Who()));
  if (pipe2(errors, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(input[0]);
    ::close(input[1]);
    return Fail(err::DeviceFault, ErrnoReason(e, Who()));
  }
  const int e = child_.Start(args, {.input = input[0], .output = -1, .errors = errors[1]});
  ::close(errors[1]);
  if (e != 0) {
    ::close(input[0]);
    ::close(input[1]);
    ::close(errors[0]);
    return Fail(err::DeviceFault, ErrnoReason(e, Who()));
  }
  unreadFd_ = input[0];
  fd_ = input[1];
  errorsFd_ = errors[0];
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  fcntl(errorsFd_, F_SETFL, fcntl(errorsFd_, F_GETFL) | O_NONBLOCK);
  firstError_.clear();
  firstErrorDone_ = ended_ = inputClosed_ = false;
  return 0;
}

void LinuxPrinter::ReadErrors() {
  char buffer[4096];
  while (errorsFd_ >= 0) {
    const ssize_t n = ::read(errorsFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) CloseFd(errorsFd_);  // every writer has gone
      return;
    }
    for (ssize_t i = 0; i < n && !firstErrorDone_; ++i) {
      if (buffer[i] == '\n') firstErrorDone_ = true;
      else if (buffer[i] != '\r' && firstError_.size() < kReasonLength) firstError_ += buffer[i];
    }
  }
}

bool LinuxPrinter::CommandEnded() {
  if (ended_ || !child_.Running()) return true;
  if (!child_.Ended()) return false;
  status_ = child_.Status();
  ended_ = true;
  return true;
}

size_t LinuxPrinter::Unread() const {
  int unread = 0;
  if (unreadFd_ < 0 || ioctl(unreadFd_, FIONREAD, &unread) != 0) return 0;
  return static_cast<size_t>(std::max(unread, 0));
}

int LinuxPrinter::CommandOutcome() {
  ReadErrors();
  const std::string who = Who();
  const std::string said = firstError_;
  if (WIFSIGNALED(status_))
    return Fail(err::DeviceFault, !said.empty() ? said : who + " ended by signal " + std::to_string(WTERMSIG(status_)));
  if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0)
    return Fail(err::DeviceFault,
                !said.empty() ? said : who + " exited with status " + std::to_string(WEXITSTATUS(status_)));
  if (Queued() > 0 || Unread() > 0) return Fail(err::DeviceFault, who + " ended before taking the whole job");
  return jobError_;
}

void LinuxPrinter::EndCommand() { child_.End(); }

void LinuxPrinter::WaitOnCommand(double seconds, bool forRoom) {
  struct pollfd fds[2];
  nfds_t n = 0;
  if (forRoom) fds[n++] = {fd_, POLLOUT, 0};
  if (errorsFd_ >= 0) fds[n++] = {errorsFd_, POLLIN, 0};
  if (child_.Running()) seconds = std::min(seconds, kCommandStep);
  if (poll(fds, n, PollMs(seconds)) > 0) ReadErrors();
}

void LinuxPrinter::ResetJob() {
  EndCommand();
  CloseFd(fd_);
  CloseFd(unreadFd_);
  CloseFd(errorsFd_);
  pending_.clear();
  sent_ = 0;
  inJob_ = false;
  jobError_ = 0;
  waitingSince_ = -1;
  escapeOpen_ = condensed_ = false;
  ended_ = inputClosed_ = false;
}

int LinuxPrinter::Write(const std::string& bytes) {
  if (!inJob_) {
    inJob_ = true;
    reason_.clear();
  }
  if (jobError_ != 0) return jobError_;
  if (sent_ > 0 && sent_ >= pending_.size() / 2) {
    pending_.erase(0, sent_);
    sent_ = 0;
  }
  if (kind_ == Kind::Spooler) AppendSpoolerText(bytes, pending_, condensed_, escapeOpen_);
  else pending_ += bytes;
  if (Queued() < kMostQueued) return 0;
  int e;
  while ((e = Send(timeout_)) == Busy) {
  }
  return e;
}

int LinuxPrinter::Send(double seconds) {
  if (jobError_ != 0) return jobError_;
  if (Queued() == 0) return 0;
  if (kind_ == Kind::Path) {
    if (int e = OpenPath()) return e;
  } else if (!child_.Running()) {
    // A command or the spooler starts with the first character to print.
    if (!HoldsPrintable(pending_)) return 0;
    if (int e = StartCommand()) return e;
  }
  const std::string where = kind_ == Kind::Path ? (path_.empty() ? defaultFile_ : path_) : Who();
  const double deadline = SteadyNow() + seconds;
  IgnoreSigpipe guard;
  while (Queued() > 0) {
    const ssize_t n = ::write(fd_, pending_.data() + sent_, Queued());
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
      waitingSince_ = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      const int e = errno;
      EndCommand();
      return Fail(PrinterError(e), ErrnoReason(e, where));
    }
    // No room: the printer is busy, or the command has ended before taking
    // the job, or it takes nothing.
    if (child_.Running() && CommandEnded()) {
      const int e = CommandOutcome();
      EndCommand();
      return e;
    }
    const double now = SteadyNow();
    if (waitingSince_ < 0) waitingSince_ = now;
    if (now - waitingSince_ >= timeout_) {
      EndCommand();
      return Fail(err::DeviceFault, where + " took nothing for " + TimeoutText());
    }
    if (now >= deadline) return Busy;
    WaitOnCommand(std::min(deadline, waitingSince_ + timeout_) - now, true);
  }
  pending_.clear();
  sent_ = 0;
  return 0;
}

int LinuxPrinter::EndJobFor(double seconds) {
  if (!inJob_) return 0;
  if (jobError_ != 0) {
    // A failure already answered to a write is not answered again.
    ResetJob();
    return 0;
  }
  if (kind_ != Kind::Path && !child_.Running() && !HoldsPrintable(pending_)) {
    ResetJob();  // nothing to print: the command or the spooler is not asked
    return 0;
  }
  const double deadline = SteadyNow() + seconds;
  int e = Send(seconds);
  if (e == Busy) return Busy;
  if (e == 0 && kind_ == Kind::Path) {
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) e = Fail(PrinterError(errno), ErrnoReason(errno, path_));
    fd_ = -1;
  }
  if (e != 0 || kind_ == Kind::Path) {
    ResetJob();
    return e;
  }
  // The command has the whole job: its input ends, and it is given the
  // time-out to take the rest and again to end after that.
  if (!inputClosed_) {
    CloseFd(fd_);
    inputClosed_ = true;
    unreadBefore_ = Unread();
    waitingSince_ = SteadyNow();
  }
  for (;;) {
    ReadErrors();
    if (CommandEnded()) {
      e = CommandOutcome();
      ResetJob();
      return e;
    }
    const double now = SteadyNow();
    const size_t unread = Unread();
    if (unread < unreadBefore_) {
      unreadBefore_ = unread;
      waitingSince_ = now;
    }
    if (now - waitingSince_ >= timeout_) {
      e = Fail(err::DeviceFault, std::string(Who()) + (unread > 0 ? " took nothing for " : " did not end within ") +
                                     TimeoutText());
      ResetJob();
      return e;
    }
    if (now >= deadline) return Busy;
    WaitOnCommand(std::min(deadline, waitingSince_ + timeout_) - now, false);
  }
}

int LinuxPrinter::EndJob() {
  int e;
  while ((e = EndJobFor(timeout_)) == Busy) {
  }
  return e;
}

void LinuxPrinter::CancelJob() {
  if (!inJob_) return;
  // What a file or device takes at once stays printed; the rest goes, and a
  // command is ended.
  if (kind_ == Kind::Path && jobError_ == 0) Send(0);
  ResetJob();
}

int RunPrintCommand(std::vector<std::string> args, const std::string& job, double timeout, std::string* reason) {
  if (args.empty()) return err::DeviceFault;
  LinuxPrinter printer(std::string(kCommandMark), timeout);
  printer.program_ = std::move(args);
  const int e = printer.Write(job);
  const int end = printer.EndJob();
  if (reason != nullptr) *reason = e != 0 || end != 0 ? printer.FailureReason() : std::string();
  return e != 0 ? e : end;
}
