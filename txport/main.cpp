// txport: directories to and from vCard and CSV, and the call log as CSV.
#include <iostream>
#include <string>
#include <vector>

#include "txport/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return txport::Run(args, std::cin, std::cout, std::cerr);
}
