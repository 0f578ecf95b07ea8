#pragma once
// The prefix editor: the ten dialing prefixes, saved into the configuration file.
#include <string>

struct Program;

// Edits PrefixTable (the prefixes of the letters A to J). Changes take effect
// in memory at once; SAVE writes the whole configuration to configFile
// (ConfigPath + "TELOX.CFG"), CANCEL and QUIT put back every prefix as it was
// when the editor was entered. Returns after SAVE or QUIT.
void EditPrefixes(Program& p, const std::string& configFile);
