#pragma once
// Taking turns on a directory file: the programs that change one and end
// (txport, the converter) take its lock before they read what they change and
// keep it until they have written; while another program holds it they write
// nothing and end with ExitInUse, naming who holds it.
#include <string>

#include "platform/dos_files.h"

// The exit status of a program that found its file in use (EX_TEMPFAIL: the
// same command later may succeed).
constexpr int ExitInUse = 75;

// "tx66 (process 4711)", "process 4711", or "another program".
std::string HolderText(const LockHolder& holder);

// Takes the lock of the named file, keeping the locks held already. Answers 0
// (also for a file that does not exist yet: there is nothing to lock), or the
// error number with a message: "<shownName> is in use by tx66 (process 4711)"
// when another program holds the lock (70), else what kept it from being
// taken.
int LockForChange(DosFiles& files, const std::string& dosName, const std::string& shownName, std::string& message);
