#pragma once
// Shutdown: the program's way out, and the dialog of a drive that is not ready.
struct Program;

// The shutdown sequence; does not return (throws ProgramExit).
[[noreturn]] void Quit(Program& p);
// The dialog shown when the drive of the directory files is not ready; does not
// return ("Try again" throws RestartProgram, "Quit" ProgramExit).
[[noreturn]] void DriveNotReadyDialog(Program& p);
