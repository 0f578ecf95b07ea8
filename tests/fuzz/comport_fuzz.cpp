// Fuzz target: the COMPORT variable, any bytes, as the program turns it into
// the device text of the serial port and as the Linux serial port reads that
// text (port, speed, line settings, options). Checks that the device text
// names COM1 or COM2 and that reading it never crashes (the devices do not
// exist, so nothing is opened).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/serial_port.h"
#include "platform/sim/sim_machine.h"
#include "tx66/modem/modem.h"
#include "tx66/program/program.h"

namespace {
// A port that keeps the device texts it is asked to open, and opens none.
class RecordingPort : public NoSerialPort {
 public:
  int Open(const std::string& deviceText) override {
    texts.push_back(deviceText);
    return NoSerialPort::Open(deviceText);
  }
  std::vector<std::string> texts;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SimMachine sim;
  auto port = std::make_unique<RecordingPort>();
  RecordingPort& recording = *port;
  sim.serial = std::move(port);
  sim.host.env["COMPORT"] = std::string(reinterpret_cast<const char*>(data), size);
  Program p(sim);
  ComPortSetup(p);
  if (p.modem.ComPort != 0 || recording.texts.empty()) std::abort();
  LinuxSerialPort real("/nonexistent/telox-com1", "/nonexistent/telox-com2", "/nonexistent");
  for (const std::string& text : recording.texts) {
    if (text.rfind("COM1:", 0) != 0 && text.rfind("COM2:", 0) != 0) std::abort();
    if (real.Open(text) == 0) std::abort();
  }
  return 0;
}
