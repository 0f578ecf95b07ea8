#pragma once
// The call timer: shows the date, the start, the present time and the running
// length of a call, beeps once a minute when sound is on, and offers the timer
// menu (beeper, old log entries, calendar, notes, stop and continue, log, quit).
#include <string>

struct Program;

// Times the call to name at phone, the number as the selected-number panel
// shows it (its prefix letters expanded once, by the panel), which is the number
// logged; configPath is ConfigPath, the folder of the call log. Returns when
// the user logs the call or quits.
void CallTimer(Program& p, const std::string& configPath, const std::string& name, const std::string& phone);
