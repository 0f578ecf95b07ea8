#pragma once
// Program setup: the settings menu with every setting beside its item, the
// sort choice, and the two ways out (SAVE AND EXIT, EXIT (NO SAVE)).
#include <string>

struct Program;

// The program-setup menu; configFile is ConfigPath + "TELOX.CFG". Changes take
// effect at once; SAVE AND EXIT sends a changed modem string to the modem,
// re-sorts the directory when the sort type changed and writes the file;
// EXIT (NO SAVE) puts back every setting held on entry (not the prefixes).
void ProgramSetup(Program& p, const std::string& configFile);
