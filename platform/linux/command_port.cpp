// A dial command standing in for the modem.
#include "platform/linux/command_port.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "platform/errors.h"

namespace {
constexpr int kNotFound = 127;  // the exit status of a command that could not be run
constexpr const char* kLineEnd = "\r\n";
}  // namespace

std::vector<std::string> CommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

pid_t StartDetachedCommand(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: its own process group, so that keys at the terminal do not
  // reach it; ended with the program; nothing of the program's terminal or
  // descriptors; the signals as a fresh program has them.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(kNotFound);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  execvp(argv[0], argv.data());
  _exit(kNotFound);
}

CommandPort::CommandPort(std::string commandText) : words_(CommandWords(commandText)) {}

CommandPort::~CommandPort() { Close(); }

int CommandPort::Open(const std::string&) {
  if (words_.empty()) return err::DeviceUnavailable;
  open_ = true;
  return 0;
}

void CommandPort::Close() {
  // A dial command that still runs has done its part by now; it is not waited for.
  Reap();
  open_ = false;
}

int CommandPort::Write(const std::string& bytes) {
  if (!open_) return err::BadFileNumber;
  for (const std::string& line : lines_.Add(bytes)) {
    const std::optional<std::string> number = DialedNumber(line);
    if (!number || number->empty()) continue;
    std::vector<std::string> args = words_;
    args.push_back(*number);
    const pid_t pid = StartDetachedCommand(args);
    if (pid < 0) answer_ += kLineEnd + std::string("Dial command could not be started") + kLineEnd;
    else running_.push_back(pid);
  }
  return 0;
}

void CommandPort::Reap() {
  std::erase_if(running_, [this](pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotFound)
      answer_ += kLineEnd + ("Dial command not found: " + words_.front()) + kLineEnd;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      answer_ += kLineEnd + std::string("Dial command failed") + kLineEnd;
    return true;
  });
}

std::string CommandPort::Read() {
  Reap();
  return std::exchange(answer_, {});
}
