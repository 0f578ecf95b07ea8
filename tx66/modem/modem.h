#pragma once
// The serial port and the modem's commands and answers. While ComPort is 0 (no
// modem) the operations after ComPortSetup leave the port alone: the program is
// a directory only then.
#include <string>

struct Program;

// Opens the serial port from COMPORT ("<port>:<speed>", COM1 at 1200 by
// default; when COM1 cannot be opened COM2 is tried at the same speed, while a
// failing COM2 is never followed by COM1) and sets ComPort, 0 when no port
// could be opened.
void ComPortSetup(Program& p);
// The start-up initialisation: sends ModemInit, pauses and discards the answer.
void SendModemInit(Program& p);
// Resets the modem ("ATZ") and sends the current ModemInit.
void ResetModem(Program& p);
// Discards every character waiting on the serial port.
void DrainComInput(Program& p);
// Collects what the modem sends until nothing has arrived for quietTime seconds:
// line feeds removed, carriage returns turned into blanks. Without a modem the
// answer is left as it is. With onlyWhenSent, a modem that has sent nothing
// yet gives the empty answer at once instead of after the quiet time (for a
// loop that waits for the modem, the keys and the clock together).
void ReadModemAnswer(Program& p, std::string& answer, double quietTime, bool onlyWhenSent = false);
// Hangs the modem up ("ATH0"); a failed write gives the modem up (ComPort 0).
void HangUp(Program& p);
// Writes the bytes to the serial port in one write; a failure is handed to the
// error trap (ErrorNumber).
void ModemWrite(Program& p, const std::string& bytes);
