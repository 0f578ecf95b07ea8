#pragma once
// Start-up and shutdown: the program's entry and exit, the command line, path
// splitting, the drive-not-ready dialog.
#include <array>
#include <cstdint>
#include <string>

struct Program;
struct StartupState;

// Runs the program from start-up step 1 until it ends. Throws ProgramExit when
// the user quits, RestartProgram for "Try again", FatalError for a fatal error.
void RunProgram(Program& p);

// Splits the command line into at most `max` words (elements 1 to max). The
// line is upper-cased first; blanks and tabs separate words; words past `max`
// are ignored.
void COMLINE(const std::string& commandLine, int16_t& count, std::array<std::string, 5>& words, int max);
// Cuts a name at its first ".", moves a leading drive/path into `path` (upper
// case, ending in "\" or ":"), trims and upper-cases the name; `changed` becomes
// -1 when something was cut or moved (it is never cleared here).
void SplitPath(std::string& name, std::string& path, int16_t& changed);
// Position (1-based) of the last "\" in the text, 0 when there is none.
int LastBackslash(const std::string& text);
// The shutdown sequence; does not return (throws ProgramExit).
[[noreturn]] void Quit(Program& p);
// The dialog shown when the drive of the directory files is not ready; does not
// return ("Try again" throws RestartProgram, "Quit" ProgramExit).
[[noreturn]] void DriveNotReadyDialog(Program& p);

// --- the start-up steps that stand on their own ---

// The main menu's thirteen texts into MenuItems 1 to 13.
void FillMenuItems(StartupState& s);
// "/B" and "/SIZE:nnn" in CommandWords 1 to CommandWordCount: ColourDisplay 0
// for "/B"; SizeLimit from the number after "/SIZE:" plus one (the header
// record), 501 when that is below 2 or does not fit 16 bits.
void ReadOptions(StartupState& s);
// Creates DirectoryEntries and ListLines (SizeLimit + 2 elements, element 0
// unused) under the size trap, lowering SizeLimit by 100 while a table is too
// large, then SortKeys (SizeLimit + 1 elements).
void CreateTables(Program& p);
// Clears the screen and shows the version screen (rows 5 and 6).
void ShowVersionScreen(Program& p);
// The directory file from the command line or "DIAL", and the configuration
// directory from the command line's path or "TELOXCFG".
void FindDirectoryAndConfigPath(Program& p);
