#pragma once
// Start-up and shutdown: the program's entry and exit, the command line, path
// splitting, the drive-not-ready dialog.
#include <array>
#include <cstdint>
#include <string>

struct Program;

// Runs the program from start-up step 1 until it ends. Throws ProgramExit when
// the user quits, RestartProgram for "Try again", FatalError for a fatal error.
void RunProgram(Program& p);

// Splits the command line into at most `max` words (elements 1 to max).
void COMLINE(const std::string& commandLine, int16_t& count, std::array<std::string, 5>& words, int max);
// Cuts a name at its first ".", moves a leading drive/path into `path` (upper
// case, ending in "\" or ":"), trims and upper-cases the name; `changed` becomes
// -1 when something was cut or moved.
void SplitPath(std::string& name, std::string& path, int16_t& changed);
// Position (1-based) of the last "\" in the text, 0 when there is none.
int LastBackslash(const std::string& text);
// The shutdown sequence; does not return (throws ProgramExit).
[[noreturn]] void Quit(Program& p);
// The dialog shown when the drive of the directory files is not ready; does not
// return ("Try again" throws RestartProgram, "Quit" ProgramExit).
[[noreturn]] void DriveNotReadyDialog(Program& p);
