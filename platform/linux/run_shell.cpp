// The user's shell, started from the program: the terminal is handed back and
// its screen cleared, the shell ($SHELL, else /bin/sh) runs interactively
// until the user leaves it, and the terminal is taken again and redrawn. The
// reminder stands above every prompt where the shell can be told so: a POSIX
// sh without a PS1 of the user's gets a PS1 that carries it, bash (whose
// startup file usually sets PS1) prints it from PROMPT_COMMAND when its prompt
// lacks it; elsewhere it is printed once above the first prompt. EXIT in
// capitals leaves the shell too, as it did on the PC: bash learns it from an
// exported function, a POSIX sh from the file named by ENV (only when the user
// has no ENV of their own).
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/linux/linux_machine.h"

extern char** environ;

namespace {
constexpr const char* kBashExit = "BASH_FUNC_EXIT%%";

// A temporary file defining EXIT for a POSIX sh, removed when the shell ends.
class ExitDefinition {
 public:
  ExitDefinition() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/telox-shell-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return;
    static constexpr char kText[] = "EXIT() { exit \"$@\"; }\n";
    const bool written = ::write(fd, kText, sizeof kText - 1) == sizeof kText - 1;
    if (::close(fd) == 0 && written) path_ = name;
    else ::unlink(name.c_str());
  }
  ~ExitDefinition() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ExitDefinition(const ExitDefinition&) = delete;
  ExitDefinition& operator=(const ExitDefinition&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The shells that take their prompt from PS1 in the environment.
enum class ShellKind { Bash, Posix, Other };

ShellKind KindOf(const std::string& shell) {
  const std::string name = shell.substr(shell.find_last_of('/') + 1);
  if (name == "bash") return ShellKind::Bash;
  for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh", "posh"})
    if (name == posix) return ShellKind::Posix;
  return ShellKind::Other;
}

// A text as one word of the shell language, in single quotes.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool InEnvironment(const char* name) { return std::getenv(name) != nullptr; }

// The shell's environment: the program's own, with EXIT defined and, where
// the user has not set them, the prompt settings that show the reminder.
// `reminderShown` says whether the shell shows the reminder itself.
std::vector<std::string> ShellEnvironment(const std::string& envFile, ShellKind kind, const std::string& reminder,
                                          bool& reminderShown) {
  std::vector<std::string> env;
  const size_t prefix = std::strlen(kBashExit);
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, kBashExit, prefix) != 0 || (*e)[prefix] != '=') env.emplace_back(*e);
  env.push_back(std::string(kBashExit) + "=() { builtin exit \"$@\"; }");
  if (!envFile.empty()) env.push_back("ENV=" + envFile);
  reminderShown = false;
  if (kind != ShellKind::Other && !InEnvironment("PS1")) {
    // As the PROMPT of the PC: a line break, the reminder, a line break, the
    // current folder and ">".
    env.push_back("PS1=\n" + reminder + "\n${PWD}>");
    reminderShown = kind == ShellKind::Posix;
  }
  if (kind == ShellKind::Bash && !InEnvironment("PROMPT_COMMAND")) {
    const std::string quoted = ShellQuoted(reminder);
    env.push_back("PROMPT_COMMAND=case $PS1 in *" + quoted + "*) ;; *) printf '%s\\n' " + quoted + " ;; esac");
    reminderShown = true;
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// The terminal belongs to this program's process group again, also when the
// shell was killed before it could give it back.
void TakeTerminalBack() {
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

int LinuxMachine::ShellHost::RunShell(const std::string& reminder) {
  const char* userShell = std::getenv("SHELL");
  const std::string shell = userShell != nullptr && *userShell != '\0' ? userShell : "/bin/sh";
  std::unique_ptr<ExitDefinition> exitFile;
  if (std::getenv("ENV") == nullptr) exitFile = std::make_unique<ExitDefinition>();
  bool reminderShown = false;
  std::vector<std::string> envTexts =
      ShellEnvironment(exitFile ? exitFile->path() : "", KindOf(shell), reminder, reminderShown);
  std::vector<char*> envp = Pointers(envTexts);
  std::vector<std::string> argTexts = {shell};
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<std::string> fallbackTexts = {"/bin/sh"};
  std::vector<char*> fallbackArgv = Pointers(fallbackTexts);

  // The child tells the parent through this pipe why it could not start a
  // shell; a pipe closed by a successful exec says nothing.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return err::OutOfMemory;

  m_.Render();
  m_.display_->Suspend();
  m_.display_->ClearHandedBack();
  if (!reminderShown) {
    std::fputs((reminder + "\n").c_str(), stdout);
    std::fflush(stdout);
  }

  const pid_t pid = fork();
  if (pid == 0) {
    ::close(report[0]);
    execve(shell.c_str(), argv.data(), envp.data());
    if (shell != "/bin/sh") execve("/bin/sh", fallbackArgv.data(), envp.data());
    const int e = errno;
    const ssize_t ignored = ::write(report[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  ::close(report[1]);
  int result = 0;
  if (pid < 0) {
    result = err::OutOfMemory;  // fork fails only for lack of memory or processes
  } else {
    // While the shell runs, the keys that stop or interrupt are the shell's.
    struct sigaction ignore {}, oldInt, oldQuit, oldTstp;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGTSTP, &ignore, &oldTstp);
    int execError = 0;
    ssize_t r;
    do r = ::read(report[0], &execError, sizeof execError);
    while (r < 0 && errno == EINTR);
    if (r != sizeof execError) execError = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGTSTP, &oldTstp, nullptr);
    TakeTerminalBack();
    // A shell that could not be started at all (neither $SHELL nor /bin/sh)
    // is reported as the program reports a shell it has no room for.
    if (execError != 0) result = err::OutOfMemory;
  }
  ::close(report[0]);
  m_.decoder_ = KeyDecoder(m_.display_->Utf8());
  m_.display_->Resume();
  m_.Render();
  return result;
}
