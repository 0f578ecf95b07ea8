#pragma once
// The serial port and the modem's commands and answers.
struct Program;

// Opens the serial port (COMPORT rules); ComPort 0 when there is no modem.
void ComPortSetup(Program& p);
// Sends ModemInit to the modem, pauses and discards the answer.
void SendModemInit(Program& p);
// Hangs the modem up (nothing while ComPort is 0).
void HangUp(Program& p);
