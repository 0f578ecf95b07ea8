// tx66: the pop-up telephone directory and dialer. Picks the real machine, runs
// the program on it, and starts it over for "Try again". The terminal is given
// back (the machine destroyed) before anything is printed on the way out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "formats/version.h"
#include "platform/errors.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/printer_target.h"
#include "platform/linux/com_ports.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/softphone_port.h"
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
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Environment: DIAL (the directory file when none is named), TELOXCFG (the\n"
    "folder of TELOX.CFG and TELOX.LOG), COMPORT, TELOXDRIVES, TELOXCOM1,\n"
    "TELOXCOM2, TELOXPRN, TELOXLABELS, TELOXENVELOPE, TELOXSOUND, NO_COLOR.\n"
    "\n"
    "Keys: arrows, PgUp, PgDn, Home and End move; a letter jumps to the next item\n"
    "that begins with it; ENTER chooses, ESC backs out; Ins switches insert and\n"
    "overtype; the left mouse button is ENTER, the right one ESC. Ctrl-Z suspends,\n"
    "Ctrl-C quits. See man tx66.\n";

// What the command line asks before the program starts.
enum class Request { Run, Help, Version, Unknown };

// --help (-h) or --version anywhere on the line wins; otherwise a word that
// begins with "-" is an unknown option (the program's own options begin with
// "/"). The words are split as the program splits its command line, on blanks
// and tabs, also inside one argument. `unknown` receives the first unknown
// option.
Request ReadRequest(int argc, char** argv, std::string& unknown) {
  Request request = Request::Run;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    size_t start = 0;
    while (start < arg.size()) {
      const size_t end = std::min(arg.find_first_of(" \t", start), arg.size());
      const std::string_view word = arg.substr(start, end - start);
      start = end + 1;
      if (word == "--help" || word == "-h") return Request::Help;
      if (word == "--version") return Request::Version;
      if (!word.empty() && word[0] == '-' && request == Request::Run) {
        request = Request::Unknown;
        unknown = word;
      }
    }
  }
  return request;
}

constexpr int kUsageError = 2;

// The devices the machine does not bring itself: the serial port, whose COM1
// and COM2 are the devices TELOXCOM1 and TELOXCOM2 name, and the printer.
void AttachDevices(LinuxMachine& machine, std::unique_ptr<Printer> printer) {
  auto path = [&machine](const char* variable, const char* fallback) {
    std::string value = machine.System().Environment(variable);
    return value.empty() ? std::string(fallback) : value;
  };
  machine.SetSerialPort(
      std::make_unique<LinuxComPorts>(path("TELOXCOM1", "/dev/ttyS0"), path("TELOXCOM2", "/dev/ttyS1")));
  machine.SetPrinter(std::move(printer));
}

// The printer that TELOXPRN names (a path, "|command", "pdf:PATH",
// "cups[:QUEUE]", "lp-text[:QUEUE]"; unset, the file TELOX.PRN in the
// configuration directory) with TELOXLABELS and TELOXENVELOPE; nothing, with
// the reason, for a setting that names nothing there is.
std::unique_ptr<Printer> ChosenPrinter(std::string& problem) {
  return MakePrinter(
      [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value != nullptr ? value : "");
      },
      problem);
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
  std::string unknown;
  switch (ReadRequest(argc, argv, unknown)) {
    case Request::Help:
      std::fputs(Usage, stdout);
      return 0;
    case Request::Version:
      std::printf("tx66 %s\n", TeloxVersion);
      return 0;
    case Request::Unknown:
      std::fprintf(stderr, "tx66: unknown option %s; see tx66 --help\n", unknown.c_str());
      return kUsageError;
    case Request::Run:
      break;
  }

  // A printer setting that names nothing is refused before the screen is
  // touched.
  std::string problem;
  std::unique_ptr<Printer> printer = ChosenPrinter(problem);
  if (!printer) {
    std::fprintf(stderr, "tx66: %s\n", problem.c_str());
    return 1;
  }

  std::unique_ptr<LinuxMachine> machine;
  auto fail = [&machine](const char* message) {
    LinuxSerialPort::HangUpAll();
    SoftphonePort::HangUpDialling();
    machine.reset();  // the terminal as it was, before the message
    std::fprintf(stderr, "tx66: %s\n", message);
    return 1;
  };
  try {
    machine = std::make_unique<LinuxMachine>(argc, argv);
    AttachDevices(*machine, std::move(printer));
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
