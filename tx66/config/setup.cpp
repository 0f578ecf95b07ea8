// Stand-in until program setup is built: names the function.
#include "tx66/config/setup.h"

#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

void ProgramSetup(Program& p, const std::string& configFile) { MessageBox(p.tk, "PROGRAM SETUP AND INFO", 2); }
