// The serial port and the modem: opening the port from COMPORT, the modem's
// initialisation and reset, and the small operations dialing and the main menu
// use (discarding input, reading an answer, hanging up).
#include "tx66/modem/modem.h"

#include <algorithm>

#include "tx66/program/program.h"
#include "tx66/toolkit/timing.h"

namespace {
constexpr double kDay = 86400;
// A modem answer is a few words; a line that never falls silent must neither
// hold the program in one read nor fill its memory, so a read ends once this
// much has been collected (the rest waits in the driver for the next read).
constexpr std::size_t kMaxAnswer = 2048;
// The most one drain discards, for the same reason.
constexpr std::size_t kMaxDrain = 65536;
constexpr const char* kCR = "\r";

// Tries one port: answers true when the port opened.
bool OpenPort(Program& p, char portDigit, const std::string& speedPart) {
  p.modem.ComPort = static_cast<int16_t>(portDigit - '0');
  SerialPort& port = p.m.Serial();
  if (port.IsOpen()) port.Close();
  p.tk.ErrorNumber = 0;
  int e = port.Open(std::string("COM") + portDigit + speedPart + " ,,,,OP6000");
  Trap(p.tk, e);
  return e == 0;
}
}  // namespace

void ModemWrite(Program& p, const std::string& bytes) { Trap(p.tk, p.m.Serial().Write(bytes)); }

void ComPortSetup(Program& p) {
  const std::string value = p.m.System().Environment("COMPORT");
  // The port is the first character; anything but 1 or 2 (also no value) is 1.
  char portDigit = value.empty() ? '0' : value[0];
  if (portDigit < '1' || portDigit > '2') portDigit = '1';
  // The speed is the text from the first colon on, taken as it stands.
  const auto colon = value.find(':');
  std::string speedPart = colon == std::string::npos ? ":1200" : value.substr(colon);
  if (speedPart == ":") speedPart = ":1200";

  p.modem.PortInUse = false;
  if (OpenPort(p, portDigit, speedPart)) return;
  bool inUse = p.m.Serial().InUse();
  // COM1 failing falls back to COM2 at the same speed; COM2 failing is no modem.
  if (p.modem.ComPort == 1) {
    if (OpenPort(p, '2', speedPart)) return;
    inUse = inUse || p.m.Serial().InUse();
  }
  p.modem.ComPort = 0;
  p.modem.PortInUse = inUse;
}

void SendModemInit(Program& p) {
  if (!p.Configuration.ModemInit.empty() && p.modem.ComPort != 0) ModemWrite(p, p.Configuration.ModemInit + kCR);
  DELAY(p.tk, 0.5);
  // Normally the echo of the string and the modem's OK: not needed.
  std::string answer;
  ReadModemAnswer(p, answer, 0.4);
}

// The modem's answers to these are not read: dialing discards them before it dials.
void ResetModem(Program& p) {
  if (p.modem.ComPort == 0) return;
  DrainComInput(p);
  ModemWrite(p, std::string("ATZ") + kCR);
  DELAY(p.tk, 2);
  ModemWrite(p, p.Configuration.ModemInit + kCR);
}

void DrainComInput(Program& p) {
  if (p.modem.ComPort <= 0) return;
  std::size_t discarded = 0;
  while (discarded < kMaxDrain) {
    const std::string got = p.m.Serial().Read();
    if (got.empty()) return;
    discarded += got.size();
  }
}

void ReadModemAnswer(Program& p, std::string& answer, double quietTime, bool onlyWhenSent) {
  if (p.modem.ComPort < 1) return;
  Clock& clock = p.m.Time();
  answer.clear();
  double mark = clock.TimeOfDay();
  while (answer.size() < kMaxAnswer) {
    double now = clock.TimeOfDay();
    if (now < mark) now += kDay;  // midnight passed since the mark
    if (now - mark > quietTime) break;
    const std::string got = p.m.Serial().Read();
    if (got.empty() && answer.empty() && onlyWhenSent) break;
    if (got.empty()) {
      // The answer ends when the quiet time has passed (just over it).
      p.m.Idle(quietTime - (now - mark) + 1 / Clock::TicksPerSecond);
      continue;
    }
    answer += got;
    mark = clock.TimeOfDay();
  }
  std::erase(answer, '\n');
  std::replace(answer.begin(), answer.end(), '\r', ' ');
}

void HangUp(Program& p) {
  if (p.modem.ComPort == 0) return;
  DrainComInput(p);
  p.tk.ErrorNumber = 0;
  ModemWrite(p, std::string("ATH0") + kCR);
  if (p.tk.ErrorNumber != 0) p.modem.ComPort = 0;
}
