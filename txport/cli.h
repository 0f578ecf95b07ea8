#pragma once
// The txport command line: export, import and log, their options, and the
// exit status (0 done, 1 an error, 2 a usage error, 75 the directory file in
// use by another program: ExitInUse of platform/file_lock.h).
#include <iosfwd>
#include <string>
#include <vector>

namespace txport {

constexpr int ExitOk = 0;
constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

// Runs one command; `args` are the words after the program name. Results go
// to `out` (unless -o names a file), messages to `err`; "-" as an input file
// reads `in`.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace txport
