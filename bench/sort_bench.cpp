// Loads and sorts a directory of 32,766 entries (the most "/SIZE:" allows) and
// prints the time, beside the time `sort -f` takes on the same names.
//
//   build/bench_sort_bench            (run from anywhere; uses a temporary folder)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/sim/sim_machine.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/program/program.h"

namespace {

constexpr int Entries = 32766;

using Timer = std::chrono::steady_clock;

double MillisecondsSince(Timer::time_point start) {
  return std::chrono::duration<double, std::milli>(Timer::now() - start).count();
}

// A deterministic mix of names in both cases, with repeats, as a real
// directory has them.
std::string NameOf(uint32_t& seed) {
  static const char* first[] = {"Ann", "bob", "Carol", "DAVE", "Eve", "frank", "Grace", "Heidi",
                                "Ivan", "judy", "Karl", "Lena", "Mallory", "Ned", "olga", "Peggy"};
  static const char* last[] = {"Smith", "smithson", "JONES", "Brown", "Miller", "davis", "Garcia",
                               "Wilson", "MOORE", "Taylor", "anderson", "Thomas", "Jackson", "White"};
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::string name = std::string(last[next() % 14]) + ", " + first[next() % 16];
  if (next() % 3 != 0) name += " " + std::to_string(next() % 1000);
  return name;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "telox-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = tmpl;

  // The directory file and the same names as text lines.
  {
    std::ofstream dirFile(folder / "BENCH.DIR", std::ios::binary);
    std::ofstream names(folder / "names.txt", std::ios::binary);
    dirFile << NewDirectoryHeader().Encode();
    uint32_t seed = 1991;
    for (int i = 0; i < Entries; ++i) {
      DirectoryRecord r;
      const std::string name = NameOf(seed);
      r.SetField(1, name);
      r.SetField(5, "555-" + std::to_string(1000 + i % 9000));
      dirFile << r.Encode();
      names << name << '\n';
    }
  }

  SimMachine sim;
  sim.Files().SetDriveMap("C=" + folder.string());
  sim.Files().SetCurrentDirectory(folder.string());
  Program p(sim);
  p.start.SizeLimit = Entries + 1;
  p.start.DirectoryName = "BENCH";
  p.Configuration.SortType = 1;

  auto start = Timer::now();
  int16_t error = 0;
  LoadDirectory(p, error);
  const double loadAndSort = MillisecondsSince(start);
  if (error != 0 || p.dir.RecordCount != Entries + 1) {
    std::fprintf(stderr, "load failed: error %d, %d records\n", error, p.dir.RecordCount);
    return 1;
  }
  start = Timer::now();
  RebuildSortKeys(p);
  const double rebuild = MillisecondsSince(start);

  const std::string command = "LC_ALL=C sort -f '" + (folder / "names.txt").string() + "' > /dev/null";
  start = Timer::now();
  const int status = std::system(command.c_str());
  const double sortF = MillisecondsSince(start);

  std::printf("%d entries, sorted by name\n", Entries);
  std::printf("  load and sort (LoadDirectory):       %8.1f ms\n", loadAndSort);
  std::printf("  rebuild and sort (RebuildSortKeys):  %8.1f ms\n", rebuild);
  std::printf("  sort -f on the same names:           %8.1f ms%s\n", sortF, status == 0 ? "" : " (failed)");

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
