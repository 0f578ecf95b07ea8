// Fuzz target: the file picker over host file names of any bytes. The input,
// split at zero bytes and slashes, names up to eight files made in a fresh
// folder, each with ".dir" added. Checks that every name listed leads back to
// a file of the folder that differs from it only in case, that no two listed
// names lead to the same file, and that the picker returns the name picked
// whole, however long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "platform/sim/sim_machine.h"
#include "tx66/toolkit/popdir.h"
#include "tx66/toolkit/toolkit.h"

namespace fs = std::filesystem;

namespace {
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/telox-fuzz-picker-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    return std::string(name);
  }();
  return folder;
}

std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size && names.size() <= 8; ++i) {
    if (data[i] == 0 || data[i] == '/')
      names.emplace_back();
    else if (names.back().size() < 200)
      names.back() += static_cast<char>(data[i]);
  }
  return names;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto& e : fs::directory_iterator(Folder())) fs::remove_all(e.path());
  std::set<std::string> made;
  for (const std::string& n : Names(data, size)) {
    const std::string name = n + ".dir";
    if (n.empty() || n == "." || n == "..") continue;
    std::ofstream(Folder() + "/" + name) << "x";
    if (fs::exists(Folder() + "/" + name)) made.insert(name);
  }
  SimMachine sim;
  sim.Files().SetDriveMap("C=" + Folder());
  sim.Files().SetCurrentDirectory(Folder());
  std::vector<FoundFile> found;
  if (sim.Files().FindFiles("*.DIR", 0, found) != 0) std::abort();
  std::set<std::string> reached;
  for (const FoundFile& f : found) {
    std::string path;
    if (sim.Files().Resolve(f.name, path) != 0) std::abort();
    const std::string leaf = fs::path(path).filename();
    if (!made.count(leaf) || Upper(leaf) != f.name || !reached.insert(leaf).second) std::abort();
  }
  if (found.empty()) return 0;

  Toolkit tk(sim);
  std::string position = "8:38", name;
  int shadow = 1, attrCount = 0, clockRow = 3;
  sim.ThenKey(key::Enter);
  if (POPDIR(tk, "*.DIR", 10, 15, 1, 15, 1, position, shadow, attrCount, name, clockRow) != 0) std::abort();
  if (name != " " + found[0].name) std::abort();
  return 0;
}
