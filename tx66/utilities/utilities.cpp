// Stand-ins until the utilities are built: each names its function.
#include "tx66/utilities/utilities.h"

#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

void EnterNumber(Program& p, std::string& phone) { MessageBox(p.tk, "NUMBER FROM KEYBOARD", 2); }

void UtilitiesMenu(Program& p, const std::string& configPath) { MessageBox(p.tk, "UTILITIES", 2); }
