#pragma once
// The real Linux machine, in a TerminalChild, with its serial port open on a
// fresh modem line: a pseudo-terminal whose far side the test plays.
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/linux/linux_machine.h"
#include "platform/linux/serial_port.h"

struct MachineOnLine {
  explicit MachineOnLine(const std::string& lockFolder) {
    int slave = -1;
    char name[256] = {};
    if (openpty(&modem, &slave, name, nullptr, nullptr) != 0) {
      failure = "no pseudo-terminal for the modem";
      return;
    }
    close(slave);
    char program[] = "tx66";
    char* argv[] = {program, nullptr};
    machine = std::make_unique<LinuxMachine>(1, argv);
    auto owned = std::make_unique<LinuxSerialPort>(name, "", lockFolder);
    port = owned.get();
    if (owned->Open("COM1:9600 ,,,,OP0") != 0) failure = "the modem's line did not open";
    machine->SetSerialPort(std::move(owned));
  }

  int modem = -1;  // the modem's side of the line
  std::unique_ptr<LinuxMachine> machine;
  LinuxSerialPort* port = nullptr;
  std::string failure;  // why the machine could not be set up, "" when it was
};
