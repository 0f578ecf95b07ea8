#pragma once
// Printing: the directory listings, mailing labels, envelopes and the call log,
// on the printer (and the log also on the screen).
#include <cstdint>
#include <string>

struct Program;

// The printing menu. configPath is ConfigPath, the directory of the call log;
// logOnly non-zero offers only CANCEL and LOG. Returns when the user cancels.
void PrintMenu(Program& p, const std::string& configPath, int16_t logOnly);
