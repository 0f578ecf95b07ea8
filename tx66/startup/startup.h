#pragma once
// Start-up: the program's entry, the command line and its options, the
// version screen, finding the directory file and the configuration folder.
#include <array>
#include <cstdint>
#include <string>

struct Program;
struct StartupState;

// Runs the program from its first instruction until it ends. Throws ProgramExit when
// the user quits, RestartProgram for "Try again", FatalError for a fatal error.
void RunProgram(Program& p);

// Splits the command line into at most `max` words (elements 1 to max). The
// line is upper-cased first; blanks and tabs separate words; words past `max`
// are ignored.
void COMLINE(const std::string& commandLine, int16_t& count, std::array<std::string, 5>& words, int max);

// --- the start-up steps that stand on their own ---

// "/B" and "/SIZE:nnn" in CommandWords 1 to CommandWordCount: ColourDisplay 0
// for "/B"; SizeLimit from the number after "/SIZE:" plus one (the header
// record), 501 when that is below 2 or does not fit 16 bits.
void ReadOptions(StartupState& s);
// Clears the screen and shows the version screen (rows 5 and 6).
void ShowVersionScreen(Program& p);
// The directory file from the command line or "DIAL", and the configuration
// directory from the command line's path or "TELOXCFG".
void FindDirectoryAndConfigPath(Program& p);
