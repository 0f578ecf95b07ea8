#pragma once
// What a short-lived helper program answers: run without a shell, with
// nothing on its input, for a bounded time.
#include <optional>
#include <string>
#include <vector>

struct ProgramAnswer {
  int status = 0;      // its exit status
  std::string output;  // what it wrote on its standard output
};

// Runs the program of args[0] (found on PATH) with /dev/null as its input and
// errors, in a process group of its own, and reads its standard output (at
// most 1 MiB). Nothing when it cannot start, is ended by a signal, or takes
// longer than `timeout` seconds (it is then killed).
std::optional<ProgramAnswer> AnswerOf(std::vector<std::string> args, double timeout);
