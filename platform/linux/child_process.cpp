// Commands run beside the program, each in a process group of its own with a
// watcher. The watcher is forked from the program after the command and
// holds one end of a socket pair whose other end only the program holds: a
// byte on it lets the watcher go (the command ended as it should), its end
// without a byte means the program has gone, and the watcher ends the
// command's group. The program lets the watcher go before it reaps the
// command, so the group's number cannot be taken by another process while
// the watcher may still signal it.
#include "platform/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace {
// The groups of the commands that run, for the signal handlers.
constexpr int kSlots = 8;
std::atomic<pid_t> runningGroups[kSlots];
// What the program sends the watcher when the command ended as it should.
constexpr char kLetGo = 'R';
// The step of the waits for a command's end.
constexpr double kWaitStep = 0.01;
// The signals the watcher ignores: the terminal's and those that end the
// program, so that only the closing of its socket ends it.
constexpr int kWatcherIgnores[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

double SteadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) {
  struct timespec step = {0, static_cast<long>(seconds * 1e9)};
  while (nanosleep(&step, &step) != 0 && errno == EINTR) {
  }
}

int Register(pid_t group) {
  for (int i = 0; i < kSlots; ++i) {
    pid_t none = 0;
    if (runningGroups[i].compare_exchange_strong(none, group)) return i;
  }
  return -1;  // more commands than places: still watched, not signalled early
}

// The stream `fd` (or /dev/null when -1) as the child's descriptor `target`.
void UseAs(int fd, int null, int target) {
  if (fd < 0) fd = null;
  if (fd < 0) return;
  if (fd == target) fcntl(fd, F_SETFD, 0);
  else dup2(fd, target);
}

// The command's side of the fork: its own process group, ended with the
// program also by the kernel (the death signal), the streams it is given, no
// other descriptor of the program, the signals as a fresh program has them.
[[noreturn]] void RunCommand(char* const* argv, ChildProcess::Streams streams, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);  // the program has gone already
  const int null = ::open("/dev/null", O_RDWR);
  UseAs(streams.input, null, STDIN_FILENO);
  UseAs(streams.output, null, STDOUT_FILENO);
  UseAs(streams.errors, null, STDERR_FILENO);
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  execvp(argv[0], argv);
  _exit(127);
}

// Ends the process group `group` from outside it: SIGTERM, then SIGKILL once
// `grace` seconds have passed with a member left.
void EndGroupFromOutside(pid_t group, double grace) {
  kill(-group, SIGTERM);
  const double start = SteadyNow();
  while (SteadyNow() - start < grace) {
    if (kill(-group, 0) != 0 && errno == ESRCH) return;
    Sleep(kWaitStep);
  }
  kill(-group, SIGKILL);
}

// The watcher's side of the fork: a process group of its own, deaf to the
// terminal and to the signals that end the program, holding nothing of the
// program but its end of the socket. It waits for the socket to speak or
// close.
[[noreturn]] void Watch(int socket, pid_t group) {
  setpgid(0, 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int sig : kWatcherIgnores) sigaction(sig, &ignore, nullptr);
  dup2(socket, STDIN_FILENO);
  close_range(3, ~0U, 0);
  char said = 0;
  ssize_t n;
  do n = ::read(STDIN_FILENO, &said, 1);
  while (n < 0 && errno == EINTR);
  if (n != 1 || said != kLetGo) EndGroupFromOutside(group, ChildProcess::kEndGrace);
  _exit(0);
}

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}
}  // namespace

ChildProcess::~ChildProcess() { End(); }

void ChildProcess::SignalAllGroups() {
  for (std::atomic<pid_t>& group : runningGroups) {
    const pid_t g = group.load();
    if (g > 0) kill(-g, SIGTERM);
  }
}

int ChildProcess::Start(const std::vector<std::string>& args, Streams streams) {
  End();
  if (args.empty()) return EINVAL;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int watch[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, watch) != 0) return errno;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) RunCommand(argv.data(), streams, parent);
  if (pid < 0) {
    const int e = errno;
    ::close(watch[0]);
    ::close(watch[1]);
    return e;
  }
  setpgid(pid, pid);
  const pid_t watcher = fork();
  if (watcher == 0) Watch(watch[1], pid);
  const int e = errno;
  ::close(watch[1]);
  if (watcher < 0) {
    kill(-pid, SIGKILL);
    Reap(pid);
    ::close(watch[0]);
    return e;
  }
  setpgid(watcher, watcher);
  pid_ = pid;
  watcher_ = watcher;
  watcherPipe_ = watch[0];
  status_ = 0;
  slot_ = Register(pid);
  return 0;
}

bool ChildProcess::Exited() const {
  siginfo_t info{};
  int r;
  do r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  return r != 0 || info.si_pid != 0;  // an error: nothing left to wait for
}

bool ChildProcess::Ended() {
  if (pid_ <= 0) return true;
  if (!Exited()) return false;
  Finish();
  return true;
}

bool ChildProcess::WaitFor(double seconds) {
  const double deadline = SteadyNow() + seconds;
  while (!Ended()) {
    const double left = deadline - SteadyNow();
    if (left <= 0) return false;
    Sleep(std::min(left, kWaitStep));
  }
  return true;
}

void ChildProcess::End(double grace) {
  if (pid_ <= 0) return;
  // The whole group at once: every program of a pipeline, and what the
  // command started in the background.
  kill(-pid_, SIGTERM);
  const double deadline = SteadyNow() + grace;
  while (!Exited() && SteadyNow() < deadline) Sleep(kWaitStep);
  // What is left of the group is killed. The command stays unreaped until
  // then, so the group's number still names this group.
  kill(-pid_, SIGKILL);
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  Finish();
}

void ChildProcess::Finish() {
  if (slot_ >= 0) runningGroups[slot_].store(0);
  slot_ = -1;
  if (watcherPipe_ >= 0) {
    const ssize_t sent = send(watcherPipe_, &kLetGo, 1, MSG_NOSIGNAL);
    (void)sent;  // a watcher that has gone needs no word
    ::close(watcherPipe_);
    watcherPipe_ = -1;
  }
  if (watcher_ > 0) Reap(watcher_);
  watcher_ = -1;
  status_ = 0;
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, 0);
  while (r < 0 && errno == EINTR);
  if (r == pid_) status_ = status;
  pid_ = -1;
}
