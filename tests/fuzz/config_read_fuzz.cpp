// Fuzz target: TELOX.CFG of any bytes through the program's own reader (the
// file opened, read within its bound, its items parsed, the corrections
// made). Checks the corrections hold whatever the file says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/keys.h"
#include "platform/sim/sim_machine.h"
#include "tx66/program/configuration.h"
#include "tx66/program/program.h"

namespace {
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/telox-fuzz-cfg-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Folder() + "/TELOX.CFG", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  SimMachine sim;
  sim.Files().SetDriveMap("C=" + Folder());
  sim.ThenKey(key::Esc);
  Program p(sim);
  ReadConfiguration(p, "C:\\");
  const ConfigurationRecord& c = p.Configuration;
  if (c.PackedColours == 0 || c.DemonDelay < 0 || c.DemonDelay > 999) std::abort();
  if (c.UseMono < 0 || c.SoundOn < 0 || c.ToneDialing < 0) std::abort();
  SetColours(p);
  return 0;
}
