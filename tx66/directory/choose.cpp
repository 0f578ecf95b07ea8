// Stand-in until choosing a directory file is built: loads the named file, and
// without one ends the program after saying so.
#include "tx66/directory/choose.h"

#include "tx66/directory/directory_file.h"
#include "tx66/program.h"
#include "tx66/startup/startup.h"
#include "tx66/toolkit/screen.h"

void DirectoryChoosingLoop(Program& p) {
  for (;;) {
    if (p.start.DirectoryName.empty()) {
      StatusLine(p.tk, "No directory file named");
      int16_t key = 0;
      WaitKeyOrClick(p.tk, key);
      Quit(p);
    }
    int16_t error = 0;
    LoadDirectory(p, error);
    if (error == 0) return;
  }
}
