#pragma once
// A test body run in a child process whose terminal is a fresh pseudo-terminal
// of 80 x 25, for tests of the real Linux machine, which takes the terminal on
// standard input and output. The test process plays the terminal: it takes
// what the child draws, and types what the child asks for (bytes the child
// writes to its request pipe), so the child can have a key pressed at a
// moment it chooses. The body answers "" when all went well, else what went
// wrong; the child ends with that.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

class TerminalChild {
 public:
  // body(requestFd): what the child runs; bytes it writes to requestFd are
  // typed on its terminal.
  explicit TerminalChild(const std::function<std::string(int requestFd)>& body) {
    int request[2], result[2];
    if (pipe(request) != 0 || pipe(result) != 0) {
      failure_ = "no pipe";
      return;
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      failure_ = "no pseudo-terminal";
      return;
    }
    if (pid_ == 0) {
      close(request[0]);
      close(result[0]);
      setenv("TERM", "xterm", 1);
      setenv("TELOXSOUND", "off", 1);
      std::string answer;
      try {
        answer = body(request[1]);
      } catch (const std::exception& e) {
        answer = std::string("the child threw: ") + e.what();
      }
      const ssize_t ignored = write(result[1], answer.data(), answer.size());
      (void)ignored;
      _exit(0);
    }
    close(request[1]);
    close(result[1]);
    request_ = request[0];
    result_ = result[0];
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fcntl(request_, F_SETFL, O_NONBLOCK);
    fcntl(result_, F_SETFL, O_NONBLOCK);
  }
  ~TerminalChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, request_, result_})
      if (fd >= 0) close(fd);
  }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // Plays the terminal for up to `ms`; answers true once the child has ended.
  bool Serve(int ms) {
    if (ended_ || pid_ <= 0) return true;
    pollfd fds[] = {{master_, POLLIN, 0}, {request_, POLLIN, 0}, {result_, POLLIN, 0}};
    if (poll(fds, 3, ms) > 0) {
      char buf[4096];
      while (read(master_, buf, sizeof buf) > 0) {
      }
      ssize_t n;
      while ((n = read(request_, buf, sizeof buf)) > 0) {
        const ssize_t ignored = write(master_, buf, static_cast<size_t>(n));
        (void)ignored;
      }
      while ((n = read(result_, buf, sizeof buf)) > 0) answer_.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      char buf[4096];
      ssize_t n;
      while ((n = read(result_, buf, sizeof buf)) > 0) answer_.append(buf, static_cast<size_t>(n));
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer_ += " (the child did not end normally)";
    }
    return ended_;
  }

  // Plays the terminal until the child ends, at most `seconds`; answers what
  // went wrong, "" when nothing did. A child still running then is killed.
  std::string Finish(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Serve(50))
      if (std::chrono::steady_clock::now() > end) return failure_ + "the child did not end in time; " + answer_;
    return failure_ + answer_;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1, request_ = -1, result_ = -1;
  bool ended_ = false;
  std::string failure_, answer_;
};
