#pragma once
// The LOG item of the printing menu: the call log for a range of dates, on
// the printer or on the screen.
#include <string>

struct Program;

// Lists the call log of configPath for the range the user chooses; answers the
// printing menu's next choice (0, or 6 after a printer error).
int ListLog(Program& p, const std::string& configPath);
