#pragma once
// The modem: the serial port in use and the dial command.
#include <cstdint>
#include <string>

#include "formats/caller_id.h"

struct ModemState {
  int16_t ComPort = 0;  // 0 = no modem
  bool PortInUse = false;  // no modem because another program has the port
  std::string DialCommand = "ATDP";
  // What the modem line has told of the call coming in now.
  CallerIdReader callerId;
};
