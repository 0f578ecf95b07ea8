// Stand-in until the call timer is built: names the function.
#include "tx66/calls/call_timer.h"

#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

void CallTimer(Program& p, const std::string& configPath, const std::string& name, std::string& phone) {
  MessageBox(p.tk, "LOG THIS CALL", 2);
}
