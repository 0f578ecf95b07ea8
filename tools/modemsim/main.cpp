// modemsim: a Hayes-compatible voice modem on a pseudo-terminal, for the demo
// and the end-to-end tests. It prints the terminal's path (and links it where
// --link says), then answers what the program on the other side sends until
// it closes the terminal or a SIGTERM/SIGINT/SIGHUP arrives.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "../../platform/sim/sim_modem_core.h"

namespace {

// The usage text after "usage: NAME".
constexpr const char* Usage =
    " [--link PATH] [--log FILE] [--rule SUFFIX=OUTCOME[:SECONDS]]...\n"
    "       [--rules FILE] [--gsm] [--ring-from NUMBER [--name NAME]] [--flood] [--keep]\n"
    "\n"
    "Opens a pseudo-terminal, prints its path and behaves as a Hayes modem on it.\n"
    "  --link PATH   also make PATH a symbolic link to the terminal\n"
    "  --log FILE    append what is received to FILE, a line per command (control\n"
    "                characters as ^X), after a line that marks the start\n"
    "  --rule R      the outcome of dialing numbers whose digits end in SUFFIX:\n"
    "                BUSY, RINGING, CONNECT, NOCARRIER, NODIALTONE, NOANSWER,\n"
    "                ANSWER (a voice call answered), SILENT or a \"TEXT\" said as it\n"
    "                stands, after SECONDS (default 0); the first matching rule decides\n"
    "  --rules FILE  rules from a file, one a line ('#' starts a comment)\n"
    "  --gsm         behave as a mobile-network modem: voice calls are ATD<number>;\n"
    "                answered OK at once, the outcome follows unsolicited (an answer\n"
    "                as +COLP:)\n"
    "  --ring-from NUMBER  a call coming in: RING with the caller ID lines\n"
    "                (NMBR = NUMBER) every 5 s\n"
    "  --name NAME   the caller's name in the caller ID (NAME = NAME)\n"
    "  --flood       send text without pause while the terminal is open\n"
    "  --keep        keep running when the other side closes the terminal\n"
    "Without rules: ...1 BUSY after 2 s, ...2 RINGING, ...3 CONNECT after 3 s,\n"
    "others NO CARRIER after 5 s.\n";

constexpr std::size_t MaxOutput = 64 * 1024;  // what is not read beyond this is lost
constexpr int IdleCheckMs = 100;              // how often to look for the other side opening
const std::string FloodLine = "FLOOD 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\r\n";

constexpr double RingEvery = 5;  // seconds between the RINGs of an incoming call

// The name the program was run as, for its messages.
std::string programName = "telox-modemsim";

volatile sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

struct Options {
  std::string link, log;
  std::vector<hayes::DialRuleEntry> rules;
  bool flood = false, keep = false, gsm = false;
  std::string ringFrom, callerName;
};

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

bool AddRule(const std::string& text, Options& o) {
  hayes::DialRuleEntry r;
  if (!hayes::ParseRule(text, r)) return false;
  o.rules.push_back(r);
  return true;
}

bool ReadRules(const std::string& file, Options& o) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", programName.c_str(), file.c_str());
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty() || AddRule(line, o)) continue;
    std::fprintf(stderr, "%s: %s:%d: bad rule: want SUFFIX=OUTCOME[:SECONDS]\n", programName.c_str(), file.c_str(), n);
    return false;
  }
  return true;
}

// 0 to run, else the exit status.
int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--flood") {
      o.flood = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--gsm") {
      o.gsm = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: %s%s", programName.c_str(), Usage);
      return -1;
    } else if (a == "--ring-from" && hasValue) {
      o.ringFrom = argv[++i];
    } else if (a == "--name" && hasValue) {
      o.callerName = argv[++i];
    } else if (a == "--link" && hasValue) {
      o.link = argv[++i];
    } else if (a == "--log" && hasValue) {
      o.log = argv[++i];
    } else if (a == "--rule" && hasValue) {
      if (!AddRule(argv[++i], o)) {
        std::fprintf(stderr, "%s: bad rule '%s': want SUFFIX=OUTCOME[:SECONDS]\n", programName.c_str(), argv[i]);
        return 2;
      }
    } else if (a == "--rules" && hasValue) {
      if (!ReadRules(argv[++i], o)) return 2;
    } else {
      std::fprintf(stderr, "usage: %s%s", programName.c_str(), Usage);
      return 2;
    }
  }
  if (!o.callerName.empty() && o.ringFrom.empty()) {
    std::fprintf(stderr, "%s: --name needs --ring-from\n", programName.c_str());
    return 2;
  }
  return 0;
}

// Waits up to `ms` (-1: without limit) for the events, or for a signal.
short Wait(int fd, short events, int ms, const sigset_t& mask) {
  pollfd p{fd, events, 0};
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  int n = ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, ms < 0 ? nullptr : &t, &mask);
  return n > 0 ? p.revents : 0;
}

// Milliseconds until `due`, rounded up; -1 when it never comes.
int MsUntil(double due, double now) {
  if (std::isinf(due)) return -1;
  double ms = std::ceil((due - now) * 1000);
  return ms <= 0 ? 0 : ms > 60000 ? 60000 : static_cast<int>(ms);
}

// The log of what the other side sends: a line for each command (what comes
// before a CR, or an LF that does not follow one), control characters written
// as ^X and other bytes beyond ASCII as \xNN, so that it reads as text. Each
// run appends to it, after a line that marks its start.
class Log {
 public:
  // Opens the file for appending; false (with errno) when it cannot be.
  bool Open(const std::string& file, const char* terminal) {
    fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    Put("# modemsim started " + std::string(when) + " on " + terminal + "\n");
    return true;
  }
  ~Log() {
    if (fd_ < 0) return;
    if (!line_.empty()) Put(line_ + "\n");
    close(fd_);
  }

  void Received(const char* bytes, std::size_t n) {
    if (fd_ < 0) return;
    std::string lines;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      const bool lf = c == '\n';
      if (c == '\r' || (lf && !afterCr_)) {
        lines += line_ + "\n";
        line_.clear();
      } else if (!lf) {
        Show(c);
      }
      afterCr_ = c == '\r';
    }
    if (!lines.empty()) Put(lines);
  }

 private:
  void Show(unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
      line_ += '^';
      line_ += static_cast<char>(c ^ 0x40);
    } else if (c >= 0x80) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line_ += hex;
    } else {
      line_ += static_cast<char>(c);
    }
  }
  void Put(const std::string& text) {
    if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::fprintf(stderr, "%s: log: %s\n", programName.c_str(), std::strerror(errno));
  }

  int fd_ = -1;
  std::string line_;
  bool afterCr_ = false;
};

class Session {
 public:
  Session(int master, const Options& o, Log& log) : master_(master), options_(o), log_(log) { Reset(); }

  // Runs until a signal, or until the other side closes the terminal (without
  // --keep).
  void Run(const sigset_t& mask) {
    bool open = false;  // the other side has the terminal open
    while (!stopRequested) {
      if (!open) {
        // Before the other side opens the terminal, and after it closed it,
        // the master reports a hang-up at once: look again a little later.
        Wait(-1, 0, IdleCheckMs, mask);
        short r = Wait(master_, POLLIN, 0, mask);
        open = (r & POLLIN) || !(r & POLLHUP);
        continue;
      }
      Ring();
      Queue(modem_.Transmit(Now()));
      if (options_.flood && out_.size() < FloodLine.size() * 16)
        for (int i = 0; i < 64; ++i) Queue(FloodLine);
      const double due = options_.ringFrom.empty() ? modem_.NextDue() : std::min(modem_.NextDue(), nextRing_);
      short r = Wait(master_, POLLIN | (out_.empty() ? 0 : POLLOUT), MsUntil(due, Now()), mask);
      bool closed = false;
      if (r & POLLIN) closed = !Receive();
      else if (r & (POLLHUP | POLLERR)) closed = true;
      if (!closed && (r & POLLOUT)) Send();
      if (!closed) continue;
      if (!options_.keep) return;
      open = false;
      Reset();
    }
  }

 private:
  // An incoming call: RING and the caller ID every RingEvery seconds, the
  // first right away.
  void Ring() {
    if (options_.ringFrom.empty() || Now() < nextRing_) return;
    nextRing_ = Now() + RingEvery;
    std::string text = "\r\nRING\r\n\r\n";
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "DATE = %m%d\r\nTIME = %H%M\r\n", std::localtime(&now));
    text += when;
    text += "NMBR = " + options_.ringFrom + "\r\n";
    if (!options_.callerName.empty()) text += "NAME = " + options_.callerName + "\r\n";
    modem_.Say(text, Now());
  }

  void Reset() {
    modem_ = hayes::Modem();
    modem_.gsm = options_.gsm;
    nextRing_ = Now() + 1;
    auto rules = options_.rules;
    modem_.dialRule = [rules](const std::string& number) { return hayes::LookUp(rules, number); };
    out_.clear();
  }

  // False when the other side has closed the terminal.
  bool Receive() {
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n <= 0) return false;
    log_.Received(buf, static_cast<std::size_t>(n));
    modem_.Receive(std::string(buf, static_cast<std::size_t>(n)), Now());
    return true;
  }

  void Send() {
    ssize_t n = write(master_, out_.data(), out_.size());
    if (n > 0) out_.erase(0, static_cast<std::size_t>(n));
  }

  void Queue(const std::string& text) { out_.append(text, 0, MaxOutput - std::min(MaxOutput, out_.size())); }

  int master_;
  const Options& options_;
  Log& log_;
  hayes::Modem modem_;
  std::string out_;
  double nextRing_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
    programName = argv[0];
    programName.erase(0, programName.rfind('/') + 1);
  }
  Options options;
  if (int status = ParseOptions(argc, argv, options)) return status < 0 ? 0 : status;

  // The terminal starts raw, so that a program opening it without setting it
  // up does not echo the modem's own words back to it.
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B1200);
  cfsetospeed(&raw, B1200);
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
    std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", programName.c_str(), std::strerror(errno));
    return 1;
  }
  close(slave);  // the other side opens it by its name
  Log log;
  if (!options.log.empty() && !log.Open(options.log, name)) {
    std::fprintf(stderr, "%s: %s: %s\n", programName.c_str(), options.log.c_str(), std::strerror(errno));
    return 1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);

  if (!options.link.empty()) {
    struct stat st;
    if (lstat(options.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(options.link.c_str());
    if (symlink(name, options.link.c_str()) != 0) {
      std::fprintf(stderr, "%s: cannot link %s: %s\n", programName.c_str(), options.link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::printf("%s\n", name);
  std::fflush(stdout);

  // The stop signals are blocked except while waiting, so none is missed.
  sigset_t stops, waitMask;
  sigemptyset(&stops);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, s);
  sigprocmask(SIG_BLOCK, &stops, &waitMask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, s);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Session(master, options, log).Run(waitMask);

  if (!options.link.empty()) unlink(options.link.c_str());
  close(master);
  return 0;
}
