#pragma once
// COM1 and COM2 as TELOXCOM1 and TELOXCOM2 name them: a serial device
// ("/dev/ttyS0", LinuxSerialPort) or one of the ports that stand in for a
// modem and answer the dialer's Hayes commands with the modem's words:
//   baresip:HOST:PORT   a softphone's control connection (SoftphonePort)
//   gsm:DEVICE          a mobile-network modem's AT port (GsmPort)
//   |COMMAND            a command that dials on a phone (CommandPort)
#include <memory>
#include <string>

#include "platform/devices.h"

// The port a name gives.
std::unique_ptr<SerialPort> MakeComPort(const std::string& name, const std::string& lockFolder = "/var/lock");

class LinuxComPorts : public SerialPort {
 public:
  LinuxComPorts(std::string com1, std::string com2, std::string lockFolder = "/var/lock");

  // Opens "COM1:..." or "COM2:..." as its name says.
  int Open(const std::string& deviceText) override;
  void Close() override;
  bool IsOpen() const override { return port_ && port_->IsOpen(); }
  bool InUse() const override { return port_ && port_->InUse(); }
  int Write(const std::string& bytes) override;
  std::string Read() override { return port_ ? port_->Read() : std::string(); }
  int WaitFd() const override { return port_ ? port_->WaitFd() : -1; }
  void Receive() override {
    if (port_) port_->Receive();
  }
  void Ending() override {
    if (port_) port_->Ending();
  }

 private:
  std::string com1_, com2_, lockFolder_;
  std::unique_ptr<SerialPort> port_;
};
