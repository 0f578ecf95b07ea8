#pragma once
// The information screen: the version, the build date and the usage help.
struct Program;

// Draws the information screen and returns; the caller waits for the user.
void ProgramInfo(Program& p);
