// The kinds of COM port, chosen by their names.
#include "platform/linux/com_ports.h"

#include "platform/errors.h"
#include "platform/linux/command_port.h"
#include "platform/linux/gsm_port.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/softphone_port.h"

namespace {
// Turns a port name into a port object and forwards the device's operations to it. MakeComPort
// tests the prefixes in turn and takes a name that matches none, an empty one too, for a serial
// device. LinuxComPorts makes a new port at each accepted Open, so it holds none before the first.
constexpr std::string_view kSoftphone = "baresip:";
constexpr std::string_view kGsm = "gsm:";
constexpr char kCommand = '|';
}  // namespace

std::unique_ptr<SerialPort> MakeComPort(const std::string& name, const std::string& lockFolder) {
  if (name.starts_with(kSoftphone)) {
    // HOST:PORT, the host may be an IPv6 address in brackets.
    std::string address = name.substr(kSoftphone.size());
    // The last colon splits host from port, since an IPv6 host has colons itself: [::1]:4444 gives
    // host ::1 and port 4444.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) return std::make_unique<NoSerialPort>();
    std::string host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return std::make_unique<SoftphonePort>(host, address.substr(colon + 1));
  }
  if (name.starts_with(kGsm)) {
    const std::string device = name.substr(kGsm.size());
    return std::make_unique<GsmPort>(std::make_unique<LinuxSerialPort>(device, device, lockFolder));
  }
  if (!name.empty() && name.front() == kCommand) return std::make_unique<CommandPort>(name.substr(1));
  return std::make_unique<LinuxSerialPort>(name, name, lockFolder);
}

LinuxComPorts::LinuxComPorts(std::string com1, std::string com2, std::string lockFolder)
    : com1_(std::move(com1)), com2_(std::move(com2)), lockFolder_(std::move(lockFolder)) {}

int LinuxComPorts::Open(const std::string& deviceText) {
  // Comes before the check, so a text that is refused still closes the port that was open.
  Close();
  // "COM1:..." or "COM2:...": anything else is no port of this machine.
  if (deviceText.size() < 4 || (deviceText[3] != '1' && deviceText[3] != '2')) return err::BadFileName;
  port_ = MakeComPort(deviceText[3] == '1' ? com1_ : com2_, lockFolder_);
  return port_->Open(deviceText);
}

// The closed port object is kept until the next accepted Open replaces it.
void LinuxComPorts::Close() {
  if (port_) port_->Close();
}

int LinuxComPorts::Write(const std::string& bytes) {
  return port_ ? port_->Write(bytes) : err::BadFileNumber;
}
