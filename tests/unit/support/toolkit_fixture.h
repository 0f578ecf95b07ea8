#pragma once
// The toolkit fixture: a fresh temporary folder mapped as drive C: and made the
// current directory, a simulated machine, and a toolkit on it whose settings
// (sound, monochrome, colour display, colours) the test sets directly.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "support/temp_dir.h"
#include "tx66/toolkit/toolkit.h"

class ToolkitTest : public ::testing::Test {
 protected:
  ToolkitTest() {
    sim.Files().SetDriveMap("C=" + dir.path());
    sim.Files().SetCurrentDirectory(dir.path());
  }
  TempDir dir;
  SimMachine sim;
  Toolkit toolkit{sim};
  Toolkit& tk() { return toolkit; }
  // The settings the toolkit reads.
  SettingsView::Defaults& settings() { return toolkit.settings.defaults; }
};
