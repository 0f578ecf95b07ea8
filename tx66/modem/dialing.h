#pragma once
// Dialing with automatic redial ("demon dialing").
#include <string>

struct Program;

// Has the modem dial the number as given (the caller has expanded its prefix
// letters, so the number dialled is the one shown) and tells the user when to
// pick up the handset; an empty number dials nothing. A busy line or an unanswered call
// is dialled again after DemonDelay seconds, up to 25 tries. Answers 0 when
// dialing is over, -1 when the user asked to log the call (ESC or the right
// button while waiting), or the number (> 1) of the error that kept the dial
// command from the modem.
int DialNumber(Program& p, const std::string& dialCommand, const std::string& name, const std::string& phone,
               const std::string& note);
