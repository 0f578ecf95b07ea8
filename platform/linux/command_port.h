#pragma once
// A COM port that is a command ("|kdeconnect-call --device phone"): a phone
// that takes only a link to dial. Each dial command runs the command,
// without a shell, with the dialable number (DialedNumber) as its last
// argument, in its own process group and with nothing of the terminal;
// nothing answers the dialer, which then waits as after a modem that reports
// nothing (the user presses ESC when the call is on the phone). A command
// that cannot be started or ends with a failure says so as the modem's
// message. A command still running at the next dial, or when the program
// ends, is ended with its process group.
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/linux/child_process.h"
#include "platform/linux/hayes_commands.h"

// The words of a command text: split at blanks, with '...' and "..." holding
// blanks; no other shell syntax.
std::vector<std::string> CommandWords(std::string_view text);

class CommandPort : public SerialPort {
 public:
  explicit CommandPort(std::string commandText);
  ~CommandPort() override;
  CommandPort(const CommandPort&) = delete;
  CommandPort& operator=(const CommandPort&) = delete;

  // 68 for a command text without a word.
  int Open(const std::string& deviceText) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  int Write(const std::string& bytes) override;
  std::string Read() override;

 private:
  // Looks whether the command has ended; its failure becomes `answer_`.
  void Reap();

  std::vector<std::string> words_;
  bool open_ = false;
  CommandLines lines_;
  ChildProcess command_;
  std::string answer_;
};
