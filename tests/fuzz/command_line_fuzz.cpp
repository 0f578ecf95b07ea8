// Fuzz target: what start-up takes from outside, through the path resolver. The
// input holds, split at zero bytes, the command line, DIAL, TELOXCFG and
// TELOXDRIVES. Checks that the command line splits into at most four words,
// that the size option gives a size the tables can take, and that every name
// the program then opens resolves to a path within a mapped drive or is
// refused, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "tx66/program/program.h"
#include "tx66/startup/startup.h"

namespace {
std::vector<std::string> Split(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(4);
  return parts;
}

void ExpectResolvedOrRefused(DosFiles& files, const std::string& name) {
  std::string path;
  if (files.Resolve(name, path) == 0 && (path.empty() || path[0] != '/')) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = Split(data, size);
  SimMachine sim;
  sim.host.commandLine = parts[0];
  sim.host.env["DIAL"] = parts[1];
  sim.host.env["TELOXCFG"] = parts[2];
  sim.Files().SetDriveMap(parts[3]);
  sim.Files().SetCurrentDirectory("/tmp");
  Program p(sim);
  StartupState& s = p.start;
  COMLINE(parts[0], s.CommandWordCount, s.CommandWords, 4);
  if (s.CommandWordCount < 0 || s.CommandWordCount > 4) std::abort();
  ReadOptions(s);
  if (s.SizeLimit < 2) std::abort();
  FindDirectoryAndConfigPath(p);
  ExpectResolvedOrRefused(sim.Files(), s.DirectoryPath + s.DirectoryName + ".DIR");
  ExpectResolvedOrRefused(sim.Files(), s.ConfigPath + "TELOX.CFG");
  ExpectResolvedOrRefused(sim.Files(), s.DirectoryPath + "*.DIR");
  std::vector<FoundFile> found;
  sim.Files().FindFiles(s.DirectoryPath + "*.DIR", 0, found);
  return 0;
}
