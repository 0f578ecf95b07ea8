#pragma once
// The converter's dialogue with the user on a plain console, line by line, and
// its main sequence: ask for the old file, convert it, offer the configuration
// file and the rename.
#include <optional>
#include <string>
#include <string_view>

class DosFiles;

// Where the dialogue reads and writes: a terminal, a pipe, or a test's script.
class Console {
 public:
  virtual ~Console() = default;

  // Writes text on standard output.
  void Print(std::string_view text);
  // Ends the output's line when it stands inside one (after a question).
  void CloseLine();
  // Reads one answer line, without its line end; false at the end of input.
  // A console that does not echo what it reads (a pipe) shows the line as a
  // terminal would, so the output reads the same either way.
  bool ReadLine(std::string& line);

  // Clears the screen (a terminal only).
  virtual void ClearScreen() = 0;
  // Makes the cursor visible (a terminal only).
  virtual void ShowCursor() = 0;
  // The next key of a Y/N answer, not echoed; false at the end of input. A
  // console without keys gives the first character of each next non-blank line.
  virtual bool ReadKey(char& key) = 0;
  // Writes a line on standard error.
  virtual void Error(std::string_view message) = 0;

 protected:
  // Writes text as it stands.
  virtual void Put(std::string_view text) = 0;
  // Reads one line as it stands, without its line end.
  virtual bool GetLine(std::string& line) = 0;
  // True when reading a line echoes it (a terminal in its line mode).
  virtual bool EchoesLines() const = 0;

 private:
  bool lineOpen_ = false;
};

// A text the user typed, made safe to print: control characters and bytes that
// are not UTF-8 become "?".
std::string ShownTyped(std::string_view text);

// Shows the question followed by " (Y/N): " and reads keys until Y or N in
// either case: true for Y, false for N, nothing at the end of input. The line
// stays open.
std::optional<bool> AskYesNo(Console& console, const std::string& question);

// The whole run: answers the exit status, 0 for a normal end (also an empty
// answer or the end of input), 1 after a fatal error, reported on standard
// error with its name, and 75 (ExitInUse) when another program holds a file
// the run would change.
int RunConverter(Console& console, DosFiles& files);
