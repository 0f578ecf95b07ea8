// The printer on Linux: a device or file written straight, or a print command
// or the spooler that receives each job whole when it ends. Every wait is
// bounded by the time-out, so a printer that takes nothing never hangs the
// program, and SIGPIPE is ignored while bytes go to a command, so a command
// that ends early is a broken pipe (25), not the end of the program.
#include "platform/linux/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
// How long a command that was killed is given to go.
constexpr double kKillGrace = 1.0;
constexpr long kWaitStepNs = 10'000'000;  // 10 ms between looks at a command that runs

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// The error number of a failed write or close.
int PrinterError(int e) { return e == ENOSPC || e == EDQUOT ? err::OutOfPaper : err::DeviceFault; }

// SIGPIPE ignored for the lifetime of the guard: a write to a command that has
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

// Writes all bytes to a non-blocking descriptor, waiting for room at most
// `timeout` seconds without progress: 0, or the error number.
int WriteAll(int fd, std::string_view bytes, double timeout) {
  IgnoreSigpipe guard;
  size_t done = 0;
  auto lastProgress = SteadyClock::now();
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = SteadyClock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return PrinterError(errno);
    const double left = timeout - SecondsSince(lastProgress);
    if (left <= 0) return err::DeviceFault;
    struct pollfd p = {fd, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (r < 0 && errno != EINTR) return err::DeviceFault;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return err::DeviceFault;
  }
  return 0;
}

// Waits up to `seconds` for the process to end; true when it did, with its
// status.
bool WaitForExit(pid_t pid, double seconds, int& status) {
  const auto start = SteadyClock::now();
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;  // nothing left to wait for
    if (SecondsSince(start) >= seconds) return false;
    struct timespec step = {0, kWaitStepNs};
    nanosleep(&step, nullptr);
  }
}

// Ends a command that does not end by itself, and all it started.
void KillJob(pid_t pid) {
  int status = 0;
  kill(-pid, SIGTERM);
  if (WaitForExit(pid, kKillGrace, status)) return;
  kill(-pid, SIGKILL);
  WaitForExit(pid, kKillGrace, status);
}

// The child's side: its own process group (so that keys at the terminal do
// not reach it and the whole job can be ended), the job on standard input,
// output and errors discarded, no other descriptor of the program, the
// signals as a fresh program has them.
[[noreturn]] void StartChild(int input, std::vector<char*>& argv) {
  setpgid(0, 0);
  dup2(input, STDIN_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Runs the program of argv with the job on its standard input: 0 when it took
// the job and exited with 0, else 25.
int RunJob(std::vector<std::string> args, std::string_view job, double timeout) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return err::DeviceFault;
  const pid_t pid = fork();
  if (pid == 0) StartChild(pipeFds[0], argv);
  ::close(pipeFds[0]);
  if (pid < 0) {
    ::close(pipeFds[1]);
    return err::DeviceFault;
  }
  setpgid(pid, pid);
  fcntl(pipeFds[1], F_SETFL, fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
  int result = WriteAll(pipeFds[1], job, timeout);
  ::close(pipeFds[1]);
  int status = 0;
  if (!WaitForExit(pid, timeout, status)) {
    KillJob(pid);
    return err::DeviceFault;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = err::DeviceFault;
  return result;
}
}  // namespace

bool HoldsPrintable(const std::string& job) {
  for (size_t i = 0; i < job.size(); ++i) {
    if (job[i] == kEsc) ++i;
    else if (static_cast<unsigned char>(job[i]) >= 32) return true;
  }
  return false;
}

std::string SpoolerText(const std::string& job, bool& condensed) {
  std::string text;
  for (size_t i = 0; i < job.size(); ++i) {
    const auto b = static_cast<unsigned char>(job[i]);
    if (b == kEsc) ++i;  // the reset and any other escape sequence
    else if (b == kCondensed) condensed = true;
    else if (b == kLineFeed || b == kFormFeed) text += static_cast<char>(b);
    else if (b >= 32) text += cp437::ToUtf8(job.substr(i, 1));
    // carriage returns and other control codes: the spooler's text has none
  }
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

LinuxPrinter::~LinuxPrinter() {
  if (fd_ >= 0) ::close(fd_);
}

int LinuxPrinter::OpenPath() {
  if (fd_ >= 0) return 0;
  const std::string& path = path_.empty() ? defaultFile_ : path_;
  if (path.empty()) return err::DeviceFault;
  do fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  while (fd_ < 0 && errno == EINTR);
  return fd_ < 0 ? PrinterError(errno) : 0;
}

int LinuxPrinter::Write(const std::string& bytes) {
  if (jobError_ != 0) return jobError_;
  if (kind_ != Kind::Path) {
    job_ += bytes;
    return 0;
  }
  jobError_ = OpenPath();
  if (jobError_ == 0) jobError_ = WriteAll(fd_, bytes, timeout_);
  return jobError_;
}

int LinuxPrinter::EndJob() {
  int result = 0;
  if (kind_ == Kind::Path) {
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) result = PrinterError(errno);
    fd_ = -1;
  } else if (jobError_ == 0 && HoldsPrintable(job_)) {
    if (kind_ == Kind::Command) {
      result = RunJob({"/bin/sh", "-c", command_}, job_, timeout_);
    } else {
      bool condensed = false;
      const std::string text = SpoolerText(job_, condensed);
      std::vector<std::string> args = {"lp"};
      if (!queue_.empty()) args.insert(args.end(), {"-d", queue_});
      if (condensed) args.insert(args.end(), {"-o", kCondensedOption});
      result = RunJob(std::move(args), text, timeout_);
    }
  }
  job_.clear();
  // A failure already answered to a write is not answered again.
  jobError_ = 0;
  return result;
}

int RunPrintCommand(std::vector<std::string> args, const std::string& job, double timeout) {
  return RunJob(std::move(args), job, timeout);
}
