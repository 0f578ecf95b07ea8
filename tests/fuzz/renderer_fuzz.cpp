// Fuzz target: the display over any video memory. The input fills the 2000
// cells (character, attribute) and then the cursor (row, column, shown, shape);
// the display draws it on a pseudo-terminal of 80 x 25 in a UTF-8 locale, and
// the bytes the terminal receives are read back. Checks that they hold no C0
// or C1 control character and no DEL other than the display's own escape
// sequences and cursor moves (CR, LF, BS, TAB, and SO/SI for line drawing),
// so no byte of a record, a name or a modem answer reaches the terminal raw.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/linux/display.h"
#include "platform/video_memory.h"

namespace {
// What the terminal has received, read from the pseudo-terminal's master side
// by a thread of its own, so that the display never waits for room to write.
std::mutex receivedLock;
std::string received;
std::atomic<uint64_t> receivedBytes{0};

void ReadTerminal(int master) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    std::lock_guard<std::mutex> hold(receivedLock);
    received.append(buffer, static_cast<size_t>(n));
    receivedBytes += static_cast<uint64_t>(n);
  }
}

// The display on a pseudo-terminal that stands in for standard input and
// output.
Display& TheDisplay() {
  static std::unique_ptr<Display> display = [] {
    int master = -1, slave = -1;
    struct winsize size = {25, 80, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
    std::thread(ReadTerminal, master).detach();
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    return std::make_unique<Display>();
  }();
  return *display;
}

// What has arrived once the terminal has been quiet for a while.
std::string Drain() {
  uint64_t seen = receivedBytes;
  for (int quiet = 0; quiet < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const uint64_t now = receivedBytes;
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  std::lock_guard<std::mutex> hold(receivedLock);
  return std::exchange(received, std::string());
}

// Skips one escape sequence at `at` (just after the ESC); false when it is not
// one the display writes: CSI with parameters, a character-set choice, OSC
// ended by BEL or ST, or a single final byte.
bool SkipEscape(const std::string& s, size_t& at) {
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
long NextCodePoint(const std::string& s, size_t& at) {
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

void Check(const std::string& out) {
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Display& display = TheDisplay();
  Drain();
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
  Check(Drain());
  return 0;
}
