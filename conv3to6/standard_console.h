#pragma once
// The console of a real run: standard input, output and error. When standard
// input is a terminal, the file name is read in the terminal's line mode and a
// Y/N answer as single keys without echo; from a pipe or a file both are read
// line by line. The terminal is given back as it was on every way out.
#include <string>
#include <string_view>

#include "conv3to6/dialogue.h"

class StandardConsole : public Console {
 public:
  StandardConsole();
  ~StandardConsole() override = default;
  StandardConsole(const StandardConsole&) = delete;
  StandardConsole& operator=(const StandardConsole&) = delete;

  void ClearScreen() override;
  void ShowCursor() override;
  bool ReadKey(char& key) override;
  void Error(std::string_view message) override;

 protected:
  void Put(std::string_view text) override;
  bool GetLine(std::string& line) override;
  bool EchoesLines() const override { return keyboard_; }

 private:
  // The next byte of standard input; false at its end.
  bool ReadByte(char& byte);

  bool keyboard_ = false;  // standard input is a terminal
  bool screen_ = false;    // standard output is a terminal
  bool utf8_ = true;       // the locale's characters are UTF-8
  std::string buffer_;     // bytes read but not yet taken
  size_t taken_ = 0;
};
