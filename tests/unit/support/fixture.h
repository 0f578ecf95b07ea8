#pragma once
// The program fixture: a fresh temporary folder mapped as drive C: and made the
// current directory, a simulated machine, and a program on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sim/sim_machine.h"
#include "support/temp_dir.h"
#include "tx66/program/program.h"

// A simulated machine whose drive C: is a temporary folder, which is also the
// current directory, and a program on it with the colour defaults.
class SimTest : public ::testing::Test {
 protected:
  SimTest();
  TempDir dir;
  SimMachine sim;
  std::unique_ptr<Program> p;
  Toolkit& tk() { return p->tk; }
};
