/*
 * Maps drive C: and sets the current directory before constructing the program.
 */
#include "support/fixture.h"

SimTest::SimTest() {
  sim.Files().SetDriveMap("C=" + dir.path());
  sim.Files().SetCurrentDirectory(dir.path());
  p = std::make_unique<Program>(sim);
}
