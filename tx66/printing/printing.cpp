// Stand-in until printing is built: it names its function.
#include "tx66/printing/printing.h"

#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"

void PrintMenu(Program& p, const std::string& configPath, int16_t logOnly) { MessageBox(p.tk, "PRINT", 2); }
