/*
 * Plays the machine's devices in memory so that a program can be run from a script on virtual
 * time. The program's reads drain the key queue; when a read finds it empty, the next idle pass
 * runs one scenario step, which may queue more input, and other passes move the clock one tick.
 * The printer and host keep what they are given, and the screen is read back from video memory.
 */
#include "platform/sim/sim_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int64_t TicksPerDay = 1572480;  // 86400 s x 18.2
constexpr int SecondsPerDay = 86400;

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int m, int y) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}
}  // namespace

std::optional<KeyStroke> SimKeyboard::Read() {
  if (queue.empty()) {
    polledEmpty = true;
    return std::nullopt;
  }
  KeyStroke k = queue.front();
  queue.pop_front();
  polledEmpty = false;
  return k;
}

double SimClock::TimeOfDay() { return static_cast<double>(ticks) / TicksPerSecond; }

std::string SimClock::Date() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", month, day, year);
  return buf;
}

std::string SimClock::Time() {
  // The remainder turns a sum that reaches 86400 s into 00:00:00, not 24:00:00.
  int s = static_cast<int>(std::floor(TimeOfDay() + pastTick)) % SecondsPerDay;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

void SimClock::Set(int m, int d, int y, int hour, int minute, double second) {
  month = m;
  day = d;
  year = y;
  const double seconds = hour * 3600 + minute * 60 + second;
  // One second past midnight is 18.2 ticks: ticks becomes 18 and pastTick about 0.011 s, so Time()
  // still gives 00:00:01.
  ticks = std::llround(seconds * TicksPerSecond);
  pastTick = std::max(seconds - static_cast<double>(ticks) / TicksPerSecond, 0.0);
}

void SimClock::Tick() {
  // Set() leaves at most half a tick here, so dropping it while adding a whole tick still moves
  // Steady() forward.
  pastTick = 0;
  ++steadyTicks;
  if (++ticks < TicksPerDay) return;
  ticks -= TicksPerDay;
  // From 31 December the day becomes 32, so day and month go back to 1 and the year advances.
  if (++day > DaysInMonth(month, year)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

int SimPrinter::Write(const std::string& bytes) {
  if (failWith != 0) return failWith;
  current += bytes;
  queued += bytes.size();
  return 0;
}

int SimPrinter::Send(double) {
  if (failWith != 0) return failWith;
  if (queued == 0) return 0;
  // With busyFor at 2 and bytes queued, two calls answer Busy and the third sends.
  if (busyFor > 0) {
    --busyFor;
    return Busy;
  }
  ++sends;
  queued = 0;
  return 0;
}

int SimPrinter::EndJobFor(double) {
  if (failWith == 0 && busyFor > 0 && !current.empty()) {
    --busyFor;
    return Busy;
  }
  if (queued != 0) ++sends;
  return EndJob();
}

int SimPrinter::EndJob() {
  queued = 0;
  busyFor = 0;
  // Taken before the reset, because even an empty job gives up its kind.
  const PrintJobKind kind = currentKind;
  currentKind = {};
  if (current.empty()) return 0;
  // Both lists grow together, so a job and its kind share an index, even when endJobResult reports
  // a failure.
  jobs.push_back(current);
  kinds.push_back(kind);
  current.clear();
  return endJobResult;
}

void SimPrinter::CancelJob() {
  if (current.empty()) return;  // no job
  canceled.push_back(current);
  current.clear();
  queued = 0;
  busyFor = 0;
}

std::string SimHost::Environment(const std::string& name) {
  // Looking up with find leaves env unchanged; an unset name reads as empty.
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

int SimHost::RunShell(const std::string& reminder) {
  shellReminders.push_back(reminder);
  return shellResult;
}

SimMachine::SimMachine() : serial(std::make_unique<NoSerialPort>()) { mouse_.SetInstalled(false); }

void SimMachine::Idle(double seconds) {
  if (++idleCalls > idleLimit) throw std::runtime_error("the program idles without end");
  idleSeconds = seconds;
  // The program waits for input when a key read since the last pass found
  // nothing and no button press reached it either.
  bool tookPress = mouse_.PressesReported() != pressesSeen_;
  pressesSeen_ = mouse_.PressesReported();
  bool waitsForInput = keyboard.polledEmpty && keyboard.queue.empty() && !tookPress;
  // The next step therefore needs a fresh empty read; idling without reading just passes time.
  keyboard.polledEmpty = false;
  if (waitsForInput && freeTicks_ == 0) {
    if (steps_.empty()) throw ScriptExhausted();
    // Taken off the queue before it runs, since a step may itself add steps.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(*this);
    // No tick here: the program meets the new input at the same virtual time.
    return;
  }
  if (freeTicks_ > 0) --freeTicks_;
  clock.Tick();
}

void SimMachine::Type(const std::string& text) {
  for (unsigned char c : text) keyboard.queue.push_back({c, 0});
}

void SimMachine::Key(int16_t keyCode) {
  // Key(-59) queues {0, 59}, Key(13) queues {13, 0}.
  if (keyCode < 0)
    keyboard.queue.push_back({0, static_cast<uint8_t>(-keyCode)});
  else
    keyboard.queue.push_back({static_cast<uint8_t>(keyCode), 0});
}

void SimMachine::Click(int row, int col, MouseDriver::Button b) {
  mouse_.MotionAt(row, col);
  mouse_.Press(b, row, col);
  mouse_.Release(b, row, col);
}

void SimMachine::Hover(int row, int col) { mouse_.MotionAt(row, col); }

void SimMachine::ThenType(const std::string& text) {
  // The text is captured by value because the step runs after this call has returned.
  Then([text](SimMachine& m) { m.Type(text); });
}

void SimMachine::ThenKey(int16_t keyCode) {
  Then([keyCode](SimMachine& m) { m.Key(keyCode); });
}

void SimMachine::ThenClick(int row, int col, MouseDriver::Button b) {
  Then([row, col, b](SimMachine& m) { m.Click(row, col, b); });
}

void SimMachine::ThenPass(double seconds) {
  // One second gives 18 passes that tick without running a step, even if reads find nothing.
  Then([seconds](SimMachine& m) { m.freeTicks_ = std::llround(seconds * Clock::TicksPerSecond); });
}

std::string SimMachine::Text(int row, int col, int length) const {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(video_.Char(row, col + i));
  return s;
}

std::string SimMachine::RowText(int row) const { return Text(row, 1, VideoMemory::Cols); }

std::string SimMachine::ScreenDump() const {
  std::string out;
  for (int r = 1; r <= VideoMemory::Rows; ++r) {
    // Zero cells become blanks before trimming, so an unwritten row shows just its number.
    std::string line = RowText(r);
    for (char& c : line)
      if (c == 0) c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num + line + "\n";
  }
  return out;
}

int SimMachine::FindRow(const std::string& text) const {
  for (int r = 1; r <= VideoMemory::Rows; ++r)
    if (RowText(r).find(text) != std::string::npos) return r;
  return 0;
}
