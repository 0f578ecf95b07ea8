// Stand-in until the main menu is built: says what was loaded, waits for a key
// and ends.
#include "tx66/mainmenu/mainmenu.h"

#include "formats/text.h"
#include "tx66/program.h"
#include "tx66/startup/startup.h"
#include "tx66/toolkit/screen.h"

void MainMenu(Program& p) {
  StatusLine(p.tk, "Loaded " + p.start.DirectoryPath + p.start.DirectoryName + ".DIR:" +
                       NumberStr(p.dir.RecordCount - 1) + " entries");
  int16_t key = 0;
  WaitKeyOrClick(p.tk, key);
  Quit(p);
}
