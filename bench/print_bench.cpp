// Printing the demo directory as PDF: the long listing (A4), the mailing
// labels on an L7160 sheet and the first entry's DL envelope. The program
// makes each job on the simulated machine; the time is that of the PDF
// printer's end of the job (laying out, drawing, writing the file), each run
// in a fresh process, so the font set-up of a first job is counted too.
//
//   bench_print_bench [DEMO_FOLDER [RUNS [OUT_FOLDER]]]
//       default ./demo (run it from the source folder) and 9 runs; the PDFs
//       stay in OUT_FOLDER when one is named
//   bench_print_bench job FOLDER NAME OUT
//       writes the printer bytes of NAME.DIR's long listing (any number of
//       entries) to OUT, the job telox-pdf gets, for bench/pdf_memory.sh
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/pdf_printer.h"
#include "platform/sim/sim_machine.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/printing/printing.h"
#include "tx66/program/program.h"

namespace {

namespace fs = std::filesystem;

struct Output {
  const char* name;
  const char* keys;  // in the printing menu
  PageSetup setup;
};

// The most entries a directory holds ("/SIZE:").
constexpr int16_t LargestSize = 32767;

// The job the program prints for the keys, with what it holds.
bool MakeJob(const fs::path& demo, const std::string& keys, std::string& job, PrintJobKind& kind,
             const std::string& name = "DEMO") {
  SimMachine sim;
  Program p(sim);
  sim.Files().SetDriveMap("C=" + demo.string());
  sim.Files().SetCurrentDirectory(demo.string());
  p.start.DirectoryName = name;
  p.start.SizeLimit = LargestSize;
  p.Configuration.ReturnAddress = {"", "TELOX Demo", "1 Test Road", "Springfield", ""};
  int16_t error = 0;
  LoadDirectory(p, error);
  if (error != 0) return false;
  SortDirectory(p);
  p.sel.SelectedEntry = 1;
  sim.ThenType(keys);
  sim.ThenType("C\r");
  PrintMenu(p, "C:\\", 0);
  if (sim.printer.jobs.empty()) return false;
  job = sim.printer.jobs.front();
  kind = sim.printer.kinds.front();
  return true;
}

// Milliseconds of the PDF printer's job in a fresh process; negative on failure.
double TimeInChild(const Output& o, const std::string& job, const PrintJobKind& kind, const std::string& pdf) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    const auto start = std::chrono::steady_clock::now();
    PdfPrinter printer(PdfPrinter::Target::File, pdf, o.setup);
    printer.SetJobKind(kind);
    double ms = -1;
    if (printer.Write(job) == 0 && printer.EndJob() == 0)
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (write(fds[1], &ms, sizeof ms) != sizeof ms) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double ms = -1;
  if (read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "job") {
    std::string job;
    PrintJobKind kind;
    if (!MakeJob(argv[2], "D\r", job, kind, argv[3])) return 1;
    FILE* f = std::fopen(argv[4], "wb");
    const bool written = f != nullptr && std::fwrite(job.data(), 1, job.size(), f) == job.size();
    return f != nullptr && std::fclose(f) == 0 && written ? 0 : 1;
  }
  const fs::path demo = argc > 1 ? fs::path(argv[1]) : fs::path("demo");
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const fs::path out = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("print_bench." + std::to_string(getpid()));
  fs::create_directories(out);
  std::string problem;
  const Output outputs[] = {
      {"long listing, A4", "D\r", {}},
      {"mailing labels, L7160", "M\r", {"L7160", "", ""}},
      {"envelope, DL", "S\rE\r", {"", "DL", ""}},
  };
  std::printf("| output | median ms | slowest ms |\n|---|---|---|\n");
  for (const Output& o : outputs) {
    std::string job;
    PrintJobKind kind;
    if (!MakeJob(demo, o.keys, job, kind)) {
      std::fprintf(stderr, "no job for %s\n", o.name);
      return 1;
    }
    const std::string pdf = (out / (std::string(o.keys, 1) + ".pdf")).string();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) ms.push_back(TimeInChild(o, job, kind, pdf));
    std::sort(ms.begin(), ms.end());
    if (ms.front() < 0) {
      std::fprintf(stderr, "printing %s failed\n", o.name);
      return 1;
    }
    std::printf("| %s | %.0f | %.0f |\n", o.name, ms[ms.size() / 2], ms.back());
  }
  if (argc <= 3) fs::remove_all(out);
  return 0;
}
