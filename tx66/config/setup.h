#pragma once
// Program setup: the settings menu, colour setup, return address and the
// information screen.
#include <string>

struct Program;

// The program-setup menu; configFile is ConfigPath + "TELOX.CFG".
void ProgramSetup(Program& p, const std::string& configFile);
