// Standard input, output and error as the converter's console.
#include "conv3to6/standard_console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char EndOfTransmission = 4;  // Ctrl-D, the end of input typed as a key
constexpr size_t ReadChunk = 4096;
// A line longer than this is kept to its first bytes (no file name is longer).
constexpr size_t MaxLine = 4096;
constexpr const char* ClearScreenCodes = "\033[H\033[2J";
constexpr const char* ShowCursorCodes = "\033[?25h";

// The terminal's modes from before a key is awaited and while it is, for the
// signal handlers.
termios savedModes;
termios keyModes;
volatile sig_atomic_t keyModeOn = 0;

// A signal that ends the program while the terminal reads single keys gives it
// its line mode back first, then ends the program as the signal would.
void RestoreAndDie(int signal) {
  if (keyModeOn) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct sigaction suspendAction {};

// Ctrl-Z while a key is awaited: the terminal's line mode back while the
// program is stopped, and the key mode again once it is continued.
void Suspend(int) {
  const int saved = errno;
  if (keyModeOn) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(SIGTSTP);  // the program stops here until it is continued
  sigaction(SIGTSTP, &suspendAction, nullptr);
  if (keyModeOn) tcsetattr(STDIN_FILENO, TCSANOW, &keyModes);
  errno = saved;
}

// A signal ignored by whoever started the program stays ignored.
void Handle(int signal, const struct sigaction& action) {
  struct sigaction before {};
  if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
}

void HandleSignals() {
  struct sigaction ending {};
  ending.sa_handler = RestoreAndDie;
  sigemptyset(&ending.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) Handle(s, ending);
  suspendAction.sa_handler = Suspend;
  sigemptyset(&suspendAction.sa_mask);
  Handle(SIGTSTP, suspendAction);
}

// The terminal reading single keys without echo for the life of the object.
class KeyMode {
 public:
  KeyMode() {
    if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return;
    keyModes = savedModes;
    keyModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;
    keyModeOn = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keyModes) != 0) keyModeOn = 0;
  }
  ~KeyMode() {
    if (keyModeOn) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    keyModeOn = 0;
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
};

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: the dialogue goes on regardless
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The text with every character beyond ASCII as "?", for a terminal whose
// characters are not UTF-8.
std::string AsciiOnly(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else if ((b & 0xC0) != 0x80) {
      out += '?';  // a lead byte; its continuation bytes are dropped
    }
  }
  return out;
}

}  // namespace

StandardConsole::StandardConsole() {
  keyboard_ = ::isatty(STDIN_FILENO) == 1;
  screen_ = ::isatty(STDOUT_FILENO) == 1;
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (keyboard_) HandleSignals();
}

void StandardConsole::ClearScreen() {
  if (screen_) Put(ClearScreenCodes);
}

void StandardConsole::ShowCursor() {
  if (screen_) Put(ShowCursorCodes);
}

void StandardConsole::Put(std::string_view text) {
  WriteAll(STDOUT_FILENO, utf8_ ? std::string(text) : AsciiOnly(text));
}

void StandardConsole::Error(std::string_view message) {
  WriteAll(STDERR_FILENO, (utf8_ ? std::string(message) : AsciiOnly(message)) + "\n");
}

bool StandardConsole::ReadByte(char& byte) {
  if (taken_ == buffer_.size()) {
    buffer_.resize(ReadChunk);
    ssize_t n = 0;
    do n = ::read(STDIN_FILENO, buffer_.data(), buffer_.size());
    while (n < 0 && errno == EINTR);
    buffer_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    taken_ = 0;
    if (n <= 0) return false;  // the end of input, or input that cannot be read
  }
  byte = buffer_[taken_++];
  return true;
}

bool StandardConsole::GetLine(std::string& line) {
  line.clear();
  char byte = 0;
  bool any = false;
  while (ReadByte(byte)) {
    any = true;
    if (byte == '\n') break;
    if (line.size() < MaxLine) line += byte;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool StandardConsole::ReadKey(char& key) {
  if (keyboard_) {
    const KeyMode keys;
    return ReadByte(key) && key != EndOfTransmission;
  }
  // From a pipe: the first character of the next line that holds one.
  std::string line;
  while (GetLine(line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) {
      key = line[first];
      return true;
    }
  }
  return false;
}
