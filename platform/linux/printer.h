#pragma once
// The printer on Linux, chosen by the text of TELOXPRN:
//  * a path: a device (/dev/usb/lp0) or a file, appended to, raw bytes;
//  * "|command": one run of the command (by /bin/sh -c) per job, the job's raw
//    bytes on its standard input, its output discarded, the first line of its
//    errors kept as the reason of a failure, its exit status checked when the
//    job ends;
//  * "lp-text" or "lp-text:QUEUE": each job goes to the print spooler through `lp`
//    as plain UTF-8 text (the reset dropped, the condensed code as the
//    spooler's 17-characters-per-inch option, form feeds kept);
//  * empty: the default file the program names (TELOX.PRN).
// A job goes out in blocks as the program sends it; a command or the spooler
// is started with the first character to print, so a job that holds nothing
// but control codes is not sent to them. A device or command that takes no
// byte for the time-out (10 s), a command that cannot start, exits non-zero,
// ends before it has taken the whole job or does not end within the time-out
// after its input: 25; a full disk: 27; every other failure: 25. A command
// runs in a process group of its own (platform/linux/child_process.h), which
// is ended when the job is canceled or fails, and when the program ends in
// any way.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/linux/child_process.h"

class LinuxPrinter : public Printer {
 public:
  explicit LinuxPrinter(std::string target, double timeoutSeconds = 10.0);
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  int Write(const std::string& bytes) override;
  int EndJob() override;
  void SetDefaultFile(const std::string& hostPath) override { defaultFile_ = hostPath; }
  size_t Queued() const override { return pending_.size() - sent_; }
  int Send(double seconds) override;
  int EndJobFor(double seconds) override;
  void CancelJob() override;
  std::string FailureReason() const override { return reason_; }

  friend int RunPrintCommand(std::vector<std::string> args, const std::string& job, double timeout,
                             std::string* reason);

 private:
  enum class Kind { Path, Command, Spooler };
  // Opens the path for the job when it is not open yet: 0, 25 or 27.
  int OpenPath();
  // Starts the command or the spooler with a pipe to its standard input: 0 or
  // 25.
  int StartCommand();
  // Records the job's failure and its reason; answers the error.
  int Fail(int error, const std::string& reason);
  // The command's errors read so far (the first line kept, the rest dropped).
  void ReadErrors();
  // True once the command has ended (its status kept).
  bool CommandEnded();
  // The bytes in the command's input that it has not taken yet.
  size_t Unread() const;
  // The end of a command that has ended: 0, or 25 with the reason.
  int CommandOutcome();
  // Ends the command that runs (the whole process group) and waits for it.
  void EndCommand();
  // Waits for the command's next sign of life, at most `seconds`.
  void WaitOnCommand(double seconds, bool forRoom);
  // Forgets the job: the next byte written starts a new one.
  void ResetJob();
  // The time-out as "10 s".
  std::string TimeoutText() const;
  // "command" or "lp", for the reasons.
  const char* Who() const;

  Kind kind_ = Kind::Path;
  std::string path_;     // Kind::Path: the device or file; empty: the default file
  std::string command_;  // Kind::Command: the command line
  std::vector<std::string> program_;  // Kind::Command: a program and its arguments instead (no shell)
  std::string queue_;    // Kind::Spooler: the queue; empty: the spooler's default
  std::string defaultFile_;
  double timeout_;

  // The job.
  bool inJob_ = false;    // bytes have been written since the last job ended
  std::string pending_;   // bytes written (for the spooler: its text)
  size_t sent_ = 0;       // the first bytes of pending_ that have gone out
  int fd_ = -1;           // the open device or file, or the command's input
  int jobError_ = 0;      // the first failure of the job, answered until it ends
  double waitingSince_ = -1;  // steady seconds since the printer took nothing; -1 while it takes
  bool escapeOpen_ = false;   // the spooler's text: the last byte was an escape
  bool condensed_ = false;    // the spooler's text: the job asks for condensed print
  // The command of the job.
  ChildProcess child_;
  int unreadFd_ = -1;   // the read end of the command's input, to see what it has not taken
  int errorsFd_ = -1;   // the command's standard error
  std::string firstError_;    // the first line of its errors
  bool firstErrorDone_ = false;
  bool ended_ = false;  // the command has ended, with status_
  int status_ = 0;
  bool inputClosed_ = false;
  size_t unreadBefore_ = 0;   // Unread() when the program last looked

  std::string reason_;  // why the last job failed
};

// The job as plain text for the spooler: CP437 as UTF-8, escape sequences,
// the condensed code and carriage returns dropped, line feeds and form feeds
// kept. condensed becomes true when the job asks for condensed characters.
std::string SpoolerText(const std::string& job, bool& condensed);
// True when the job holds a character to print, not only control codes (a byte
// below 32, or the byte after an escape).
bool HoldsPrintable(const std::string& job);
// Runs the program of args[0] (found on PATH, no shell) with the job on its
// standard input, as a print command runs: 0 when it took the whole job and
// exited with 0 within the time-out, else 25; `reason` (when given) then
// says why, as FailureReason does.
int RunPrintCommand(std::vector<std::string> args, const std::string& job, double timeout,
                    std::string* reason = nullptr);
