// Exports a directory of 32,766 entries (the most a directory holds) as vCard
// and as CSV, imports each export into a new directory file, checks that the
// round trip gives the same bytes, and prints the times; then syncs the
// directory with an empty folder of cards (one way), again with nothing
// changed, and the full folder into an empty directory (the other way).
//
//   build/default/bench_txport_bench             (uses a temporary folder)
//   build/default/bench_txport_bench make FOLDER (writes FOLDER/BENCH.DIR and
//                                                 its TELOX.CFG for run.sh)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/directory_record.h"
#include "txport/cli.h"

namespace {

constexpr int Entries = 32766;

using Timer = std::chrono::steady_clock;

// A deterministic entry with commas, accents (CP437) and empty lines, as a
// real directory has them.
DirectoryRecord EntryOf(int i) {
  static const char* last[] = {"Smith", "M\x81ller", "Jones", ("Garc\xA1" "a"), "O'Brien", "Nguyen"};
  static const char* first[] = {"Ann", "Bob", "Jos\x82", "Eve", "Fran\x87ois"};
  DirectoryRecord r;
  r.SetField(1, std::string(last[i % 6]) + ", " + first[i % 5] + " " + std::to_string(i));
  r.SetField(2, std::to_string(i % 900 + 1) + " Main Street");
  if (i % 3 == 0) r.SetField(3, "Apt. " + std::to_string(i % 40));
  r.SetField(4, "Springfield, IL 627" + std::to_string(i % 100));
  r.SetField(5, std::string(1, static_cast<char>('A' + i % 4)) + "555-" + std::to_string(1000 + i % 9000));
  if (i % 2 == 0) r.SetField(6, "note; with \"quotes\", and more " + std::to_string(i));
  return r;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs one txport command and answers its time in milliseconds, or -1.
double Timed(const std::vector<std::string>& args) {
  std::istringstream in;
  std::ostringstream out, err;
  const auto start = Timer::now();
  const int status = txport::Run(args, in, out, err);
  const double ms = std::chrono::duration<double, std::milli>(Timer::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "%s", err.str().c_str());
    return -1;
  }
  return ms;
}

// TELOX.CFG with the prefixes A to D, so that the cards carry both numbers.
std::string Configuration() {
  std::string cfg = "0,0,1,0,0,0,0,0,0,0\r\n";
  for (int i = 0; i < 10; ++i) cfg += "\"\"\r\n";
  for (const char* prefix : {"9,", "1-800-", "0,,", "1-"}) cfg += std::string("\"") + prefix + "\"\r\n";
  for (int i = 0; i < 6; ++i) cfg += "\"\"\r\n";
  return cfg;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool make = argc == 3 && std::string(argv[1]) == "make";
  const fs::path folder =
      make ? fs::path(argv[2]) : fs::temp_directory_path() / ("telox-txport-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::string bytes = NewDirectoryHeader().Encode();
  for (int i = 1; i <= Entries; ++i) bytes += EntryOf(i).Encode();
  std::ofstream(folder / "BENCH.DIR", std::ios::binary) << bytes;
  std::ofstream(folder / "TELOX.CFG", std::ios::binary) << Configuration();
  if (make) return 0;

  int failures = 0;
  std::printf("txport with %d entries\n", Entries);
  for (const char* format : {"vcard", "vcard4", "csv"}) {
    const std::string out = (folder / (std::string("bench.") + format)).string();
    const std::string copy = (folder / (std::string("COPY_") + format + ".DIR")).string();
    const double exportMs = Timed({"export", (folder / "BENCH.DIR").string(), "-f", format, "-o", out});
    const double importMs = Timed({"import", out, "-d", copy, "--size", std::to_string(Entries)});
    const bool same = ReadFile(copy) == bytes;
    std::printf("  %-6s  export %8.1f ms   import %8.1f ms   round trip %s\n", format, exportMs, importMs,
                same ? "identical" : "DIFFERS");
    if (exportMs < 0 || importMs < 0 || !same) ++failures;
  }

  // txport sync against the folder only (no server).
  const std::string cards = (folder / "cards").string(), size = std::to_string(Entries);
  fs::copy_file(folder / "BENCH.DIR", folder / "SYNC.DIR");
  const double toFolder = Timed({"sync", (folder / "SYNC.DIR").string(), cards, "--size", size});
  std::vector<double> idle;
  for (int run = 0; run < 5; ++run) idle.push_back(Timed({"sync", (folder / "SYNC.DIR").string(), cards, "--size", size}));
  std::sort(idle.begin(), idle.end());
  // One entry edited where it stands, as tx66 edits it: one card rewritten.
  std::string edited = bytes;
  edited.replace(DirectoryRecord::RecordLength * 2 + 160, 6, "edited");
  std::ofstream(folder / "SYNC.DIR", std::ios::binary | std::ios::trunc) << edited;
  const double oneChange = Timed({"sync", (folder / "SYNC.DIR").string(), cards, "--size", size});
  const double toDirectory = Timed({"sync", (folder / "FILL.DIR").string(), cards, "--size", size});
  const bool filled = ReadFile(folder / "FILL.DIR") == edited;
  std::printf("  sync    directory to an empty folder %8.1f ms   nothing changed %6.1f ms (median of 5)\n"
              "          one entry edited             %8.1f ms\n"
              "          folder to an empty directory %8.1f ms   same entries, same order: %s\n",
              toFolder, idle[2], oneChange, toDirectory, filled ? "yes" : "NO");
  if (toFolder < 0 || idle.front() < 0 || oneChange < 0 || toDirectory < 0 || !filled) ++failures;
  fs::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
