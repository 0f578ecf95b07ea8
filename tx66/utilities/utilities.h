#pragma once
// Utilities: the utilities menu, the shell, and the number from the keyboard.
#include <string>

struct Program;

// The one-field window in which a telephone number is typed or edited before
// it is dialled: ESC empties the field, ENTER ends; phone comes back without
// surrounding blanks.
void EnterNumber(Program& p, std::string& phone);
// The utilities menu (calendar, printing, shell); configPath is ConfigPath.
// A cancelled bar is shown again with CANCEL highlighted.
void UtilitiesMenu(Program& p, const std::string& configPath);
// The user's shell, with PROMPT set in the program's environment and the
// reminder above the shell's first prompt; a shell that cannot be started
// shows "Not enough memory for SHELL" for 4 seconds. The caller redraws.
void ShellToDos(Program& p);
