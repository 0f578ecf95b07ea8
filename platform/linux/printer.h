#pragma once
// The printer on Linux, chosen by the text of TELOXPRN:
//  * a path: a device (/dev/usb/lp0) or a file, appended to, raw bytes;
//  * "|command": one run of the command (by /bin/sh -c) per job, the job's raw
//    bytes on its standard input, its output discarded, its exit status
//    checked when the job ends;
//  * "lp-text" or "lp-text:QUEUE": each job goes to the print spooler through `lp`
//    as plain UTF-8 text (the reset dropped, the condensed code as the
//    spooler's 17-characters-per-inch option, form feeds kept);
//  * empty: the default file the program names (TELOX.PRN).
// A job that holds nothing but control codes is not sent to a command or the
// spooler. A device or command that takes no byte for the time-out (10 s),
// a broken pipe, a command that cannot start, exits non-zero or does not end
// within the time-out after its input: 25; a full disk: 27; every other
// failure: 25.
#include <string>
#include <vector>

#include "platform/devices.h"

class LinuxPrinter : public Printer {
 public:
  explicit LinuxPrinter(std::string target, double timeoutSeconds = 10.0);
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  int Write(const std::string& bytes) override;
  int EndJob() override;
  void SetDefaultFile(const std::string& hostPath) override { defaultFile_ = hostPath; }

 private:
  enum class Kind { Path, Command, Spooler };
  // Opens the path for the job when it is not open yet: 0, 25 or 27.
  int OpenPath();

  Kind kind_ = Kind::Path;
  std::string path_;     // Kind::Path: the device or file; empty: the default file
  std::string command_;  // Kind::Command: the command line
  std::string queue_;    // Kind::Spooler: the queue; empty: the spooler's default
  std::string defaultFile_;
  double timeout_;
  int fd_ = -1;            // the open device or file of the job
  int jobError_ = 0;       // the first failure of the job, answered until it ends
  std::string job_;        // the job's bytes for a command or the spooler
};

// The job as plain text for the spooler: CP437 as UTF-8, escape sequences,
// the condensed code and carriage returns dropped, line feeds and form feeds
// kept. condensed becomes true when the job asks for condensed characters.
std::string SpoolerText(const std::string& job, bool& condensed);
// True when the job holds a character to print, not only control codes (a byte
// below 32, or the byte after an escape).
bool HoldsPrintable(const std::string& job);
// Runs the program of args[0] (found on PATH, no shell) with the job on its
// standard input, as a print command runs: 0 when it took the job and exited
// with 0 within the time-out, else 25.
int RunPrintCommand(std::vector<std::string> args, const std::string& job, double timeout);
