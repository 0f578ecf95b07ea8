#pragma once
// Utilities: the utilities menu, the shell, and the number from the keyboard.
#include <string>

struct Program;

// The one-field window in which a telephone number is typed or edited before
// it is dialled; phone comes back without surrounding blanks.
void EnterNumber(Program& p, std::string& phone);
// The utilities menu (calendar, printing, shell); configPath is ConfigPath.
void UtilitiesMenu(Program& p, const std::string& configPath);
