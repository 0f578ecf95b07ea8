// Stand-in until the modem operations are built: a machine without a modem.
#include "tx66/modem/modem.h"

#include "tx66/program.h"

void ComPortSetup(Program& p) {
  p.m.Serial().Close();
  p.modem.ComPort = 0;
}

void SendModemInit(Program& p) { (void)p; }

void HangUp(Program& p) { (void)p; }
