#pragma once
// The call timer: times a call and logs it with notes.
#include <string>

struct Program;

// Times the call to name / phone (prefix letters expanded in place before the
// call is logged); configPath is ConfigPath, the directory of the call log.
void CallTimer(Program& p, const std::string& configPath, const std::string& name, std::string& phone);
