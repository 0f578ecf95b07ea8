// Fuzz target: the UUCP lock file of a serial port as another program may have
// left it, any bytes. Checks that the owner read from it is a process number
// or 0, never a negative one (which would mean "every process" to kill()).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/serial_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pid_t owner = LockFileOwner(std::string_view(reinterpret_cast<const char*>(data), size));
  if (owner < 0) std::abort();
  return 0;
}
