// The information screen: the version and build date, and how the program is
// started (its options and environment variables).
#include "tx66/config/program_info.h"

#include <array>
#include <string>

#include "tx66/program/program.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int TextTop = 5, TextBottom = 25;  // below the title block
constexpr int VersionRow = 5, CompiledRow = 11, HelpRow = 13;

const std::string Q = "\"";
// How the program is started here: the command and the environment variables
// as a Linux shell takes them.
const std::array<std::string, 8> Usage = {
    "  Example: " + Q + "tx66 /B /SIZE:nnn HOME" + Q,
    "    " + Q + "/B" + Q + " forces monochrome (black and white) screen displays.",
    "    " + Q + "/SIZE:nnn" + Q + " limits the directory size to nnn records (default is 500).",
    "    " + Q + "HOME" + Q + " causes the directory file HOME.DIR to be used.",
    "",
    "    " + Q + "DIAL=HOME tx66" + Q + " will force HOME.DIR to be used.",
    "    " + Q + "TELOXCFG=$HOME tx66" + Q + " will use $HOME as path for configuration & log files.",
    "    " + Q + "COMPORT=2:300 tx66" + Q + " forces TELOX to use COM port 2 and 300 baud.",
};

}  // namespace

void ProgramInfo(Program& p) {
  Toolkit& tk = p.tk;
  NewScreen(tk);
  if (tk.MonochromeScheme()) SetPrintColours(tk, 0, 7);
  SetTextWindow(tk, TextTop, TextBottom);
  ClearTextWindow(tk);
  PrintCentred(tk, "TELOX revision " + p.start.ProgramVersion + ", a telephone dialing program.", VersionRow);
  PrintCentred(tk, "Compiled: " + p.start.BuildDate, CompiledRow);
  Locate(tk, HelpRow, 1);
  for (const std::string& line : Usage) PrintLine(tk, line);
  StatusLine(tk, "Press ESC or right button to continue");
  SetTextWindow(tk, 1, 25);
}
