/*
 * Collects a shell command's standard output through a pipe.
 */
#include "support/command.h"

#include <cstdio>

std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    // A nonzero exit status discards even output already collected.
    if (pclose(f) != 0) out.clear();
  }
  return out;
}
