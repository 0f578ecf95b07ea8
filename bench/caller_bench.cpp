// Who is calling, at the directory's largest: the look-up of a caller's number
// among 32,766 entries' expanded numbers (one in eight with a prefix letter),
// for a number that the last entry has and for one that no entry has.
//
//   bench_caller_bench [RUNS]     prints the medians of RUNS look-ups, in ms
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "tx66/modem/caller_id.h"
#include "tx66/program/program.h"

namespace {
constexpr int Entries = 32766;
using Timer = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The entry's number: seven digits after an area code, written in the ways
// directories hold them.
std::string NumberOf(int i) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d%07d", 200 + i % 700, (i * 7919) % 10000000);
  const std::string d = digits;
  switch (i % 8) {
    case 0: return "A" + d.substr(3, 3) + "-" + d.substr(6);
    case 1: return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
    case 2: return "+1 " + d.substr(0, 3) + " " + d.substr(3, 3) + " " + d.substr(6);
    default: return "1-" + d.substr(0, 3) + "-" + d.substr(3, 3) + "-" + d.substr(6);
  }
}

double Time(const Program& p, const std::string& number, int runs, int& found) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto start = Timer::now();
    found = EntryOfCaller(p, number);
    ms.push_back(std::chrono::duration<double, std::milli>(Timer::now() - start).count());
  }
  return Median(ms);
}
}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
  SimMachine sim;
  Program p(sim);
  p.Configuration.PrefixTable[1] = "1-555-";
  p.dir.RecordCount = Entries + 1;
  p.dir.DirectoryEntries.resize(Entries + 1);
  for (int i = 1; i <= Entries; ++i) {
    p.dir.DirectoryEntries[i].Name = "Entry " + std::to_string(i);
    p.dir.DirectoryEntries[i].Phone = NumberOf(i);
  }
  int found = 0;
  // The last entry's number as a softphone gives it: all digits, with "+".
  std::string last = NumberOf(Entries);
  const double hit = Time(p, "+1" + last.substr(last.size() - 12), runs, found);
  std::printf("caller look-up at %d entries, the last entry's number: %.2f ms (entry %d)\n", Entries, hit, found);
  const double miss = Time(p, "+19999999999", runs, found);
  std::printf("caller look-up at %d entries, a number no entry has: %.2f ms (entry %d)\n", Entries, miss, found);
  return 0;
}
