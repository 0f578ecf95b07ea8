#pragma once
// What a shell command prints, for tests that read files back with a tool.
#include <string>

// The standard output of the command run by /bin/sh; empty when it fails.
std::string CommandOutput(const std::string& command);
