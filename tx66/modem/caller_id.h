#pragma once
// Who is calling: while the program waits on any screen, a call coming in on
// the modem line (RING, with the caller ID of a modem that reports it, or a
// softphone's incoming call) is shown on the status line ("Call from Baker,
// Bob 555-0102", "Call from 555-0102", "Call from an unknown number") with
// the alert tones, and the caller's entry becomes the selected entry, so that
// LOG THIS CALL and the timer take it. The program never answers the call.
#include <cstdint>
#include <string>
#include <string_view>

struct Program;

// The entry (its index in DirectoryEntries) whose number, prefixes expanded,
// is the caller's: the most common last digits, MinCallerMatch at least (a
// shorter number only whole); the first such entry in the file; 0 for none.
int16_t EntryOfCaller(const Program& p, std::string_view number);
// The status line for the call coming in now.
std::string CallerText(const Program& p, int16_t entry);
// Looks at what the modem line has brought, and shows a call coming in. Bound
// to the toolkit's WhileWaiting once the port is open.
void WatchForCalls(Program& p);
