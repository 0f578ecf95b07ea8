// Fuzz target: the display over any video memory. The input fills the 2000
// cells (character, attribute) and then the cursor (row, column, shown, shape);
// the display draws it for a pseudo-terminal of 80 x 25 in a UTF-8 locale, and
// the bytes it sends are read back. Checks that they hold no C0
// or C1 control character and no DEL other than the display's own escape
// sequences and cursor moves (CR, LF, BS, TAB, and SO/SI for line drawing),
// so no byte of a record, a name or a modem answer reaches the terminal raw.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/display.h"
#include "platform/video_memory.h"

namespace {
// Room for any screen the display can send in one update (2000 cells of a
// colour change and a four-byte character each come to far less).
constexpr int kPipeRoom = 1 << 20;

// The display on a pseudo-terminal that stands in for standard input and
// output. Once the display has taken the terminal, what it sends goes into a
// pipe with room for a whole update and is read back after each one: no
// thread, no waiting for the terminal to pass bytes on.
class Terminal {
 public:
  Terminal() {
    struct winsize size = {25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    display_ = std::make_unique<Display>();
    if (::pipe2(pipe_, O_CLOEXEC) != 0 || ::fcntl(pipe_[1], F_SETPIPE_SZ, kPipeRoom) < kPipeRoom ||
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK) != 0)
      std::abort();
    std::fflush(stdout);
    ::dup2(pipe_[1], STDOUT_FILENO);
  }
  ~Terminal() {
    // The display hands the terminal back on the terminal.
    std::fflush(stdout);
    ::dup2(slave_, STDOUT_FILENO);
    display_.reset();
    for (int fd : {pipe_[0], pipe_[1], slave_, master_}) ::close(fd);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Display& display() { return *display_; }

  // What the display has sent since the last call.
  std::string Drain() {
    std::fflush(stdout);
    std::string out;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(pipe_[0], buffer, sizeof buffer);
      if (n > 0) {
        out.append(buffer, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return out;  // empty (EAGAIN): everything is read
      }
    }
  }

 private:
  int master_ = -1, slave_ = -1;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<Display> display_;
};

Terminal& TheTerminal() {
  static Terminal terminal;
  return terminal;
}

// The checks below read the display's output; they are not what is under
// test, so libFuzzer neither counts their branches as coverage nor spends time
// tracing their comparisons.
#define TELOX_NOT_UNDER_TEST __attribute__((no_sanitize("coverage")))

// Skips one escape sequence at `at` (just after the ESC); false when it is not
// one the display writes: CSI with parameters, a character-set choice, OSC
// ended by BEL or ST, or a single final byte.
TELOX_NOT_UNDER_TEST bool SkipEscape(const std::string& s, size_t& at) {
  if (at >= s.size()) return false;
  const unsigned char c = s[at++];
  if (c == '[') {
    while (at < s.size() && s[at] >= 0x20 && s[at] <= 0x3F) ++at;
    return at < s.size() && s[at] >= 0x40 && s[at] <= 0x7E && ++at;
  }
  if (c == ']') {
    while (at < s.size() && s[at] != '\a' && s[at] != 0x1B) ++at;
    if (at < s.size() && s[at] == 0x1B) ++at;
    return ++at <= s.size();
  }
  if (c >= 0x20 && c <= 0x2F) return at < s.size() && s[at] >= 0x30 && s[at] <= 0x7E && ++at;
  return c >= 0x30 && c <= 0x7E;
}

// The code point of the UTF-8 sequence at `at`, which moves past it; -1 for
// a byte that begins none.
TELOX_NOT_UNDER_TEST long NextCodePoint(const std::string& s, size_t& at) {
  const unsigned char c = s[at++];
  if (c < 0x80) return c;
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (more < 0) return -1;
  long cp = c & (0x3F >> more);
  for (; more > 0; --more) {
    if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (s[at++] & 0x3F);
  }
  return cp;
}

TELOX_NOT_UNDER_TEST void Check(const std::string& out) {
  for (size_t at = 0; at < out.size();) {
    const long cp = NextCodePoint(out, at);
    if (cp == 0x1B) {
      if (!SkipEscape(out, at)) std::abort();
      continue;
    }
    const bool move = cp == '\r' || cp == '\n' || cp == '\b' || cp == '\t' || cp == 0x0E || cp == 0x0F;
    if (cp < 0 || ((cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) && !move)) std::abort();
  }
}
}  // namespace

// The strcmp calls on the drawing path are curses' look-ups of its own
// capability strings (at every change of colour); checking each of them took a
// fifth of every run and guards no byte of the input.
extern "C" const char* __asan_default_options() { return "intercept_strcmp=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terminal& terminal = TheTerminal();
  Display& display = terminal.display();
  // One video memory for every input: the display draws what changed since
  // the last time it drew it.
  static VideoMemory video;
  size_t at = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col, at += 2)
      video.SetCell(row, col, at + 1 < size ? static_cast<uint16_t>(data[at] | data[at + 1] << 8) : 0x0720);
  if (at + 4 <= size) {
    video.SetCursorPos(1 + data[at] % 25, 1 + data[at + 1] % 80);
    video.SetCursorVisible(data[at + 2] & 1);
    video.SetCursorShape(data[at + 3] & 0x0F, data[at + 3] >> 4);
  }
  display.Render(video);
  Check(terminal.Drain());
  return 0;
}
