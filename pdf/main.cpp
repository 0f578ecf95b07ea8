// telox-pdf: a print job on standard input, its PDF on standard output.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/filter.h"

int main(int argc, char** argv) {
  // A reader that goes (a closed pipe, `lp` that refuses the job) is a failed
  // write, answered with its reason, not the end of the program unsaid.
  signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return pdffilter::Run(
      args,
      [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return std::string(value != nullptr ? value : "");
      },
      STDIN_FILENO, STDOUT_FILENO);
}
