// The directory at its largest: 32,766 entries (the most "/SIZE:" allows).
// bench/run.sh drives it; by hand:
//
//   bench_sort_bench make FOLDER       writes FOLDER/BENCH.DIR, FOLDER/EMPTY.DIR
//                                      and FOLDER/names.txt (the same names)
//   bench_sort_bench load FOLDER NAME [RECORDS]
//                                      loads and sorts FOLDER/NAME.DIR as a
//                                      whole process, sized for the file (or
//                                      for RECORDS records, as /SIZE:RECORDS-1
//                                      sizes it); prints its peak memory (KB)
//   bench_sort_bench time FOLDER RUNS  the median of RUNS timings, in ms, of
//                                      the load and sort with the tables made
//                                      and of a search that finds nothing
//   bench_sort_bench                   make and time in a temporary folder
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "platform/sim/sim_machine.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/program/program.h"

namespace {

namespace fs = std::filesystem;
constexpr int Entries = 32766;

using Timer = std::chrono::steady_clock;

double MillisecondsSince(Timer::time_point start) {
  return std::chrono::duration<double, std::milli>(Timer::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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

void Make(const fs::path& folder) {
  std::ofstream dirFile(folder / "BENCH.DIR", std::ios::binary);
  std::ofstream names(folder / "names.txt", std::ios::binary);
  dirFile << NewDirectoryHeader().Encode();
  uint32_t seed = 1991;
  for (int i = 0; i < Entries; ++i) {
    DirectoryRecord r;
    const std::string name = NameOf(seed);
    r.SetField(1, name);
    r.SetField(2, std::to_string(1 + i % 200) + " Main Street");
    r.SetField(5, "555-" + std::to_string(1000 + i % 9000));
    dirFile << r.Encode();
    names << name << '\n';
  }
  std::ofstream(folder / "EMPTY.DIR", std::ios::binary) << NewDirectoryHeader().Encode();
}

// A program on the simulated machine with the folder as drive C and the
// current directory, sized for the largest directory, sorted by name.
struct Bench {
  explicit Bench(const fs::path& folder) : p(sim) {
    sim.Files().SetDriveMap("C=" + folder.string());
    sim.Files().SetCurrentDirectory(folder.string());
    p.start.SizeLimit = Entries + 1;
    p.Configuration.SortType = 1;
  }
  bool Load(const std::string& name) {
    p.start.DirectoryName = name;
    int16_t error = 0;
    LoadDirectory(p, error);
    return error == 0;
  }
  SimMachine sim;
  Program p;
};

// A program sized as "/SIZE:" would size it for the file (the default size
// at the least), or at `size` records when given, loads and sorts it, and
// says how much memory it took.
int LoadProcess(const fs::path& folder, const std::string& name, int size) {
  Bench b(folder);
  std::error_code ec;
  const auto records = static_cast<int64_t>(fs::file_size(folder / (name + ".DIR"), ec) / DirectoryRecord::RecordLength);
  b.p.start.SizeLimit = static_cast<int16_t>(std::clamp<int64_t>(size > 0 ? size : records, size > 0 ? 2 : 501, Entries + 1));
  CreateTables(b.p);
  if (!b.Load(name)) return 1;
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

int Time(const fs::path& folder, int runs) {
  std::vector<double> load, search;
  for (int run = 0; run < runs; ++run) {
    Bench b(folder);
    CreateTables(b.p);
    auto start = Timer::now();
    if (!b.Load("BENCH")) return 1;
    load.push_back(MillisecondsSince(start));

    // A search that finds nothing (the not-found report's wait is virtual).
    b.p.sel.SearchText = "nobody";
    int16_t hit = 0;
    b.sim.ThenPass(5);
    start = Timer::now();
    SearchDirectory(b.p, -1, hit);
    search.push_back(MillisecondsSince(start));
  }
  std::printf("load_sort %.2f\nsearch_miss %.2f\n", Median(load), Median(search));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 3) {
    Make(argv[2]);
    return 0;
  }
  if (mode == "load" && (argc == 4 || argc == 5)) return LoadProcess(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
  if (mode == "time" && argc == 4) return Time(argv[2], std::max(1, std::atoi(argv[3])));
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s [make FOLDER | load FOLDER NAME [RECORDS] | time FOLDER RUNS]\n", argv[0]);
    return 2;
  }
  std::string tmpl = (fs::temp_directory_path() / "telox-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  Make(tmpl);
  const int status = Time(tmpl, 5);
  std::error_code ec;
  fs::remove_all(tmpl, ec);
  return status;
}
