// A dial command standing in for the modem.
#include "platform/linux/command_port.h"

#include <sys/wait.h>

#include <utility>

#include "platform/errors.h"

namespace {
// Runs a command for each number dialed and turns its failure into modem text. Write gathers bytes
// into lines and starts the command; Reap looks at how it ended and adds to answer_, which Read
// hands over and empties. A command's end is noticed only at the next Read, dial or Close.
constexpr int kNotFound = 127;  // the exit status of a command that could not be run
constexpr const char* kLineEnd = "\r\n";
}  // namespace

std::vector<std::string> CommandWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      // A quote alone begins a word, so '' gives an empty argument and a'b c' the single word ab
      // c.
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

CommandPort::CommandPort(std::string commandText) : words_(CommandWords(commandText)) {}

CommandPort::~CommandPort() { Close(); }

int CommandPort::Open(const std::string&) {
  if (words_.empty()) return err::DeviceUnavailable;
  open_ = true;
  return 0;
}

void CommandPort::Close() {
  Reap();
  open_ = false;
}

int CommandPort::Write(const std::string& bytes) {
  if (!open_) return err::BadFileNumber;
  for (const std::string& line : lines_.Add(bytes)) {
    const std::optional<std::string> number = DialedNumber(line);
    if (!number || number->empty()) continue;
    std::vector<std::string> args = words_;
    args.push_back(*number);
    // Start ends a command still running and replaces the last one, so a failure must be collected
    // first.
    Reap();
    if (command_.Start(args, {}) != 0) answer_ += kLineEnd + std::string("Dial command could not be started") + kLineEnd;
  }
  return 0;
}

void CommandPort::Reap() {
  // Ended() is also true when nothing was started; asking Running() first keeps one failure from
  // being reported twice.
  if (!command_.Running() || !command_.Ended()) return;
  const int status = command_.Status();
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotFound)
    answer_ += kLineEnd + ("Dial command not found: " + words_.front()) + kLineEnd;
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    answer_ += kLineEnd + std::string("Dial command failed") + kLineEnd;
}

std::string CommandPort::Read() {
  Reap();
  return std::exchange(answer_, {});
}
