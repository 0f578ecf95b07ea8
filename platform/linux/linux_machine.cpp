// The real machine on Linux. Input reaches the program through one pump that
// empties the terminal into the type-ahead queue and the mouse driver; the
// idle wait is one poll() on the terminal, the serial port and a signal pipe,
// bounded by the next clock tick. The terminal is handed back however the
// program ends: by the destructor, at exit, on std::terminate, and on the
// signals that end a program; a stop hands it back for the while, and the
// program takes it again when it is continued.
#include "platform/linux/linux_machine.h"

#include "platform/linux/child_process.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/softphone_port.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/errors.h"

namespace {
// Signal handlers reach no object, so the pipe they write to and the handlers
// they replaced live here. There is one terminal, so one machine at a time.
int wakePipe[2] = {-1, -1};
bool machineExists = false;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previousEnding[std::size(kEndingSignals)];
struct sigaction previousWinch, previousStop, previousContinue;
std::terminate_handler previousTerminate = nullptr;
bool atexitRegistered = false;

// What the signal pipe carries: the terminal changed its size, or the program
// was continued after a stop.
constexpr char kResized = 'W';
constexpr char kContinued = 'C';

// Wakes the idle wait with a note of what happened.
void Wake(char what) {
  const int saved = errno;
  if (wakePipe[1] >= 0) {
    const ssize_t ignored = ::write(wakePipe[1], &what, 1);
    (void)ignored;
  }
  errno = saved;
}

// The terminal changed its size: wake the idle wait, which redraws.
void OnWinch(int) { Wake(kResized); }

// The program is continued after any stop (also one it could not see, such
// as SIGSTOP): the idle wait sets the terminal up again and redraws.
void OnContinue(int) { Wake(kContinued); }

// Someone stops the program (SIGTSTP): the terminal is handed back, so that
// the user's shell has it as it was, and the program stops. When it is
// continued, its line settings come back at once and the idle wait does the
// rest.
void OnStop(int) {
  const int saved = errno;
  Display::HandBackForStop();
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // the program stops here until it is continued
  sigaction(SIGTSTP, &mine, nullptr);
  Display::TakeBackAfterStop();
  Wake(kContinued);
  errno = saved;
}

// A signal that ends the program (Ctrl-C among them): hand the terminal back,
// hang up the modem, release the port, then end as the signal would have (the
// handler was reset to the default on entry), so Ctrl-C ends with status 130.
// A command that runs (a print command) ends with the program; its watcher
// kills what is left of its group once the program has gone.
void OnEndingSignal(int sig) {
  Display::EmergencyRestore();
  ChildProcess::SignalAllGroups();
  LinuxSerialPort::HangUpAll();
  SoftphonePort::HangUpDialling();
  LinuxSerialPort::ReleaseAllLocks();
  raise(sig);
}

void OnTerminate() {
  Display::CloseOpen();
  ChildProcess::SignalAllGroups();
  LinuxSerialPort::HangUpAll();
  SoftphonePort::HangUpDialling();
  LinuxSerialPort::ReleaseAllLocks();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void AtExit() { Display::CloseOpen(); }

void InstallHandlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnEndingSignal;
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    // A signal ignored by whoever started the program (nohup) stays ignored.
    sigaction(kEndingSignals[i], nullptr, &previousEnding[i]);
    if (previousEnding[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &sa, nullptr);
  }
  sa.sa_handler = OnWinch;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &previousWinch);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, &previousContinue);
  // Stops stay ignored where whoever started the program ignores them (a
  // shell without job control).
  sigaction(SIGTSTP, nullptr, &previousStop);
  sa.sa_handler = OnStop;
  if (previousStop.sa_handler != SIG_IGN) sigaction(SIGTSTP, &sa, nullptr);
  previousTerminate = std::set_terminate(OnTerminate);
  if (!atexitRegistered) atexitRegistered = std::atexit(AtExit) == 0;
}

// Puts back the handlers found at start, and closes the signal pipe.
void RemoveHandlers() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &previousEnding[i], nullptr);
  sigaction(SIGWINCH, &previousWinch, nullptr);
  sigaction(SIGCONT, &previousContinue, nullptr);
  sigaction(SIGTSTP, &previousStop, nullptr);
  std::set_terminate(previousTerminate);
  for (int& fd : wakePipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

// Empties the signal pipe; true when it says the program was continued.
bool DrainPipe(int fd) {
  char buf[64];
  bool continued = false;
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0)
    if (std::memchr(buf, kContinued, static_cast<size_t>(n)) != nullptr) continued = true;
  return continued;
}

bool SoundIsOff() {
  const char* v = std::getenv("TELOXSOUND");
  return v != nullptr && strcasecmp(v, "off") == 0;
}

std::string JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// Now, local time, with the fraction of the second.
struct Now {
  struct tm local;
  double secondsOfDay;
};

Now LocalNow() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  Now n{};
  localtime_r(&ts.tv_sec, &n.local);
  const int sec = std::min(n.local.tm_sec, 59);  // a leap second is the last one
  n.secondsOfDay = n.local.tm_hour * 3600 + n.local.tm_min * 60 + sec + ts.tv_nsec / 1e9;
  return n;
}

std::string Format(const char* format) {
  const Now n = LocalNow();
  char buf[32];
  std::strftime(buf, sizeof buf, format, &n.local);
  return buf;
}

void SleepFor(double seconds) {
  struct timespec ts {};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Seconds on the steady clock, for the key decoder's waits and the clock's
// steady reading.
double SteadySeconds() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The most bytes of terminal input one pump reads.
constexpr int kInputBlock = 4096;
// Input taken this long ago is fresh enough for the next query (seconds).
constexpr double kPumpInterval = 0.004;
// An idle wait longer than this (seconds) waits without a limit.
constexpr double kNoLimit = 86400;
}  // namespace

LinuxMachine::LinuxMachine(int argc, char** argv)
    : speaker_(*this, !SoundIsOff()), host_(*this, JoinArguments(argc, argv)) {
  if (machineExists) throw std::logic_error("only one LinuxMachine at a time");
  // The handlers come first, so that curses leaves these signals to them.
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  wakeRead_ = wakePipe[0];
  InstallHandlers();
  try {
    display_ = std::make_unique<Display>();
  } catch (...) {
    RemoveHandlers();
    throw;
  }
  machineExists = true;

  decoder_ = KeyDecoder(display_->Utf8());
  for (int code : KeyDecoder::CursesCodes()) decoder_.BindTerminalKey(display_->KeySequence(code), code);
  serial_ = std::make_unique<NoSerialPort>();
  class NoPrinter : public Printer {
   public:
    int Write(const std::string&) override { return err::DeviceFault; }
    int EndJob() override { return 0; }
  };
  printer_ = std::make_unique<NoPrinter>();

  const char* drives = std::getenv("TELOXDRIVES");
  Files().SetDriveMap(drives != nullptr ? drives : "");

  Mouse().SetInstalled(display_->MouseReporting());
  Mouse().pump = [this] { PumpIfDue(); };
  // Nothing is drawn yet: the program's first screen, drawn at its first
  // wait, clears the terminal as it draws (one update, not two).
}

LinuxMachine::~LinuxMachine() {
  Mouse().pump = nullptr;
  display_->Close();
  RemoveHandlers();
  machineExists = false;
}

void LinuxMachine::SetSerialPort(std::unique_ptr<SerialPort> port) {
  serial_ = port ? std::move(port) : std::make_unique<NoSerialPort>();
}

void LinuxMachine::SetPrinter(std::unique_ptr<Printer> printer) {
  if (printer) printer_ = std::move(printer);
}

void LinuxMachine::Render() { display_->Render(video_); }

void LinuxMachine::PumpInput() {
  lastPump_ = SteadySeconds();
  decoded_.keys.clear();
  decoded_.mouse.clear();
  // One read takes what the terminal has sent, up to a block; a full block
  // may have more behind it, so what it ends in is not yet taken as ended.
  char block[kInputBlock];
  const int n = display_->Read(block, kInputBlock);
  decoder_.Feed(std::string_view(block, static_cast<size_t>(n)), decoded_);
  if (n < kInputBlock) decoder_.EndOfInput(decoded_, SteadySeconds());
  if (display_->TooSmall()) {
    // The notice of a terminal too small stands: the user cannot see what a
    // key or a click would do, so none reaches the program.
    decoded_.keys.clear();
    decoded_.mouse.clear();
  }
  if (!decoded_.keys.empty() || !decoded_.mouse.empty()) freshInput_ = true;
  typeAhead_.insert(typeAhead_.end(), decoded_.keys.begin(), decoded_.keys.end());
  for (const MouseEvent& e : decoded_.mouse) {
    switch (e.kind) {
      case MouseEvent::Motion: Mouse().MotionAt(e.row, e.col); break;
      case MouseEvent::Press: Mouse().Press(e.button, e.row, e.col); break;
      case MouseEvent::Release: Mouse().Release(e.button, e.row, e.col); break;
      case MouseEvent::WheelUp: Mouse().Wheel(true); break;
      case MouseEvent::WheelDown: Mouse().Wheel(false); break;
    }
  }
}

long LinuxMachine::TickNow(double* secondsToNext) {
  const double s = LocalNow().secondsOfDay;
  const long tick = static_cast<long>(std::floor(s * Clock::TicksPerSecond));
  if (secondsToNext != nullptr) *secondsToNext = (tick + 1) / Clock::TicksPerSecond - s;
  return tick;
}

void LinuxMachine::PumpIfDue() {
  if (lastPump_ >= 0 && SteadySeconds() - lastPump_ < kPumpInterval) return;
  PumpInput();
}

int LinuxMachine::IdleTimeout(double now, double seconds) {
  if (std::isnan(seconds)) seconds = 0;
  if (seconds >= kNoLimit) return -1;
  const long tick = static_cast<long>(std::floor(now * Clock::TicksPerSecond));
  // The time of day as the clock shows it (whole ticks) moves on by `seconds`
  // at this tick; a hair of rounding is not a tick more.
  const double shown = static_cast<double>(tick) / Clock::TicksPerSecond;
  long due = static_cast<long>(std::ceil((shown + std::max(seconds, 0.0)) * Clock::TicksPerSecond - 1e-6));
  due = std::max(due, tick + 1);
  const double wait = static_cast<double>(due) / Clock::TicksPerSecond - now;
  return static_cast<int>(std::clamp(std::ceil(wait * 1000.0), 1.0, kNoLimit * 1000.0));
}

// Shows the screen; when input has come since the last call, the program gets
// it at once. Otherwise sleeps in one poll() until input, a signal or the
// time asked for, and takes the input that woke it (once per wake-up: the
// keyboard's and the mouse driver's queries right after it do not look at
// the terminal again). Input already taken does not wake the wait again, so a
// loop that does not read the keys does not spin. The serial port is always
// in the poll(): what it has when it wakes the wait goes into its receive
// buffer, so bytes that nobody reads yet wake the wait once, and bytes that
// arrive at any moment wake it.
void LinuxMachine::Idle(double seconds) {
  Render();
  if (std::exchange(freshInput_, false)) return;
  int timeout = IdleTimeout(LocalNow().secondsOfDay, seconds);
  // An unfinished escape sequence is looked at again when its rest is late.
  const int restWaitMs = decoder_.WaitMs();
  if (decoder_.Unfinished() && (timeout < 0 || timeout > restWaitMs)) timeout = restWaitMs;
  struct pollfd fds[3];
  nfds_t n = 0;
  // A terminal that has gone is not waited on (it would be ready for ever).
  fds[n++] = {terminalGone_ ? -1 : display_->InputFd(), POLLIN, 0};
  const int wakeIndex = wakeRead_ >= 0 ? static_cast<int>(n) : -1;
  if (wakeRead_ >= 0) fds[n++] = {wakeRead_, POLLIN, 0};
  const int serialFd = serial_->WaitFd();
  const int serialIndex = serialFd >= 0 ? static_cast<int>(n) : -1;
  if (serialFd >= 0) fds[n++] = {serialFd, POLLIN, 0};
  const int ready = poll(fds, n, timeout);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal has gone: end as a hang-up does, unless hang-ups are
    // ignored.
    raise(SIGHUP);
    terminalGone_ = true;
  }
  if (ready > 0 && wakeIndex >= 0 && (fds[wakeIndex].revents & POLLIN)) {
    if (DrainPipe(wakeRead_)) display_->Reclaim();
    else display_->Resize();
    Render();
  }
  if (ready > 0 && serialIndex >= 0 && fds[serialIndex].revents != 0) serial_->Receive();
  if ((ready > 0 && (fds[0].revents & POLLIN)) || decoder_.Unfinished()) PumpInput();
  else lastPump_ = SteadySeconds();  // nothing has come: the queries need not look
  // What this wake-up took, the loop looks at now.
  freshInput_ = false;
}

std::optional<KeyStroke> LinuxMachine::TerminalKeyboard::Read() {
  m_.PumpIfDue();
  if (m_.typeAhead_.empty()) return std::nullopt;
  const KeyStroke k = m_.typeAhead_.front();
  m_.typeAhead_.pop_front();
  return k;
}

void LinuxMachine::TerminalKeyboard::Flush() {
  m_.PumpInput();
  m_.typeAhead_.clear();
}

// Seconds since local midnight in whole clock ticks, as the PC's timer counts.
double LinuxMachine::SystemClock::TimeOfDay() {
  return static_cast<double>(TickNow(nullptr)) / Clock::TicksPerSecond;
}

std::string LinuxMachine::SystemClock::Date() { return Format("%m-%d-%Y"); }

std::string LinuxMachine::SystemClock::Time() { return Format("%H:%M:%S"); }

// The clock that times calls: CLOCK_BOOTTIME counts on while the machine is
// suspended (a laptop shut during a call logs the call's real length); a
// kernel without it has the monotonic clock.
double LinuxMachine::SystemClock::Steady() {
  struct timespec ts {};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return SteadySeconds();
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One bell for the note (the screen is brought up to date first, so the user
// sees what the sound is about), then the note's length of silence. With the
// sound off only the silence remains, so that timing stays the same.
void LinuxMachine::BellSpeaker::Tone(double, double seconds) {
  if (!(seconds > 0)) seconds = 0;  // also NaN
  seconds = std::min(seconds, 10.0);
  if (bell_) {
    m_.Render();
    m_.display_->Beep();
  }
  SleepFor(seconds);
}

std::string LinuxMachine::ShellHost::Environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v != nullptr ? v : "";
}

void LinuxMachine::ShellHost::SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

bool LinuxMachine::ShellHost::ColourDisplay() { return m_.display_->Colour(); }
