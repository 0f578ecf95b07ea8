// tx66: the pop-up telephone directory and dialer. Picks the real machine, runs
// the program on it, and starts it over for "Try again". The terminal is given
// back (the machine destroyed) before anything is printed on the way out.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "formats/version.h"
#include "platform/errors.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/printer.h"
#include "platform/linux/serial_port.h"
#include "tx66/program/program.h"
#include "tx66/startup/startup.h"

namespace {

constexpr const char* Usage =
    "Usage: tx66 [/B] [/SIZE:n] [directory]\n"
    "Pop-up telephone directory and Hayes-modem dialer.\n"
    "\n"
    "  directory  the directory file to open, such as HOME or C:\\PHONES\\HOME\n"
    "             (\".DIR\" is added; its folder also holds TELOX.CFG and TELOX.LOG)\n"
    "  /B         monochrome colours\n"
    "  /SIZE:n    room for n entries (default 500)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment: DIAL (the directory file when none is named), TELOXCFG (the\n"
    "folder of TELOX.CFG and TELOX.LOG), COMPORT, TELOXDRIVES, TELOXCOM1,\n"
    "TELOXCOM2, TELOXPRN, TELOXSOUND, NO_COLOR.\n";

// The devices the machine does not bring itself: the serial port, whose COM1
// and COM2 are the devices TELOXCOM1 and TELOXCOM2 name, and the printer that
// TELOXPRN names (a path, "|command", "cups" or "cups:QUEUE"; unset, the file
// TELOX.PRN in the configuration directory).
void AttachDevices(LinuxMachine& machine) {
  auto path = [&machine](const char* variable, const char* fallback) {
    std::string value = machine.System().Environment(variable);
    return value.empty() ? std::string(fallback) : value;
  };
  machine.SetSerialPort(
      std::make_unique<LinuxSerialPort>(path("TELOXCOM1", "/dev/ttyS0"), path("TELOXCOM2", "/dev/ttyS1")));
  machine.SetPrinter(std::make_unique<LinuxPrinter>(machine.System().Environment("TELOXPRN")));
}

// Puts the machine back as it was when the program first started: no open
// files, no open port, blank video memory.
void ResetMachine(Machine& machine) {
  machine.Files().CloseAll();
  machine.Serial().Close();
  machine.Video().SetAll({});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tx66 %s\n", TeloxVersion);
    return 0;
  }

  std::unique_ptr<LinuxMachine> machine;
  auto fail = [&machine](const char* message) {
    machine.reset();  // the terminal as it was, before the message
    std::fprintf(stderr, "tx66: %s\n", message);
    return 1;
  };
  try {
    machine = std::make_unique<LinuxMachine>(argc, argv);
    AttachDevices(*machine);
    for (;;) {
      try {
        Program program(*machine);
        RunProgram(program);
        break;  // the program ends through Quit; a plain return ends it too
      } catch (const RestartProgram&) {
        ResetMachine(*machine);
      }
    }
  } catch (const ProgramExit&) {
  } catch (const FatalError& e) {
    return fail(err::Name(e.number));
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unexpected error");
  }
  machine.reset();
  return 0;
}
