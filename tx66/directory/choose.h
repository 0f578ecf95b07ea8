#pragma once
// Choosing a directory file: the picker, the other-options menu, typing a name
// and changing the path.
#include <cstdint>
#include <string>

struct Program;

// The choosing loop: until a directory file is loaded, lets the user choose one
// (runs the drive-not-ready dialog when the drive is not ready).
void DirectoryChoosingLoop(Program& p);
