// The call log listing's first page, timed inside one process on the
// simulated machine over a real TELOX.LOG, for bench/log.sh.
//   bench_log_bench make FOLDER ENTRIES     writes FOLDER/TELOX.LOG
//   bench_log_bench first FOLDER FROM TO RUNS
//       prints the median milliseconds from GO in the range dialog to the
//       first page on the screen (FROM and TO as typed, "-" for empty)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/log_line.h"
#include "platform/keys.h"
#include "platform/sim/sim_machine.h"
#include "tx66/printing/printing.h"
#include "tx66/program/program.h"

namespace {

using Clock = std::chrono::steady_clock;

// ENTRIES calls, about 3,300 a month from January 1991 on, every fourth with
// a note line.
void MakeLog(const std::string& folder, int entries) {
  std::ofstream out(folder + "/TELOX.LOG", std::ios::binary);
  for (const std::string& l : calllog::HeaderLines()) out << l << "\r\n";
  for (int i = 0; i < entries; ++i) {
    const int day = i / 110;  // 110 calls a day
    const int month = day / 30 % 12 + 1, year = 1991 + day / 360, dom = day % 30 + 1;
    char date[16], time[16], length[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", month, dom, year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
    std::snprintf(length, sizeof length, "00:%02d:%02d", i % 60, (i * 13) % 60);
    out << calllog::EntryLine(date, time, length, "Caller " + std::to_string(i % 500),
                              "555-" + std::to_string(1000 + i % 500))
        << "\r\n";
    if (i % 4 == 0) out << calllog::NoteLine("call back about order " + std::to_string(i)) << "\r\n";
  }
}

// One listing: milliseconds from GO to the first page.
double FirstPage(const std::string& folder, const std::string& from, const std::string& to) {
  SimMachine sim;
  sim.Files().SetDriveMap("C=" + folder);
  sim.Files().SetCurrentDirectory(folder);
  Program p(sim);
  p.log.LogFromDate = from;
  p.log.LogToDate = to;
  p.log.LogToPrinter = 0;
  Clock::time_point go, page;
  sim.ThenType("\r");  // LOG
  sim.Then([&go](SimMachine& m) {
    go = Clock::now();
    m.Type("\r");  // GO
  });
  sim.Then([&page](SimMachine& m) {
    page = Clock::now();
    m.Key(key::Esc);  // the next page, and ESC cancels after its first line
    m.Key(key::Esc);
  });
  sim.ThenKey(key::Esc);
  sim.ThenType("C\r");
  try {
    PrintMenu(p, "C:\\", -1);
  } catch (...) {
  }
  return std::chrono::duration<double, std::milli>(page - go).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "make") {
    MakeLog(args[1], std::atoi(args[2].c_str()));
    return 0;
  }
  if (args.size() == 5 && args[0] == "first") {
    auto typed = [](const std::string& s) { return s == "-" ? std::string() : s; };
    std::vector<double> ms;
    for (int i = 0; i < std::max(1, std::atoi(args[4].c_str())); ++i)
      ms.push_back(FirstPage(args[1], typed(args[2]), typed(args[3])));
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_log_bench make FOLDER ENTRIES | first FOLDER FROM TO RUNS\n");
  return 2;
}
