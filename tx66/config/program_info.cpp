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
const std::array<std::string, 8> Usage = {
    "  Example: " + Q + "TELOX /B /SIZE:nnn c:\\telox" + Q,
    "    " + Q + "/B" + Q + " forces monochrome (black and white) screen displays.",
    "    " + Q + "/SIZE:nnn" + Q + " limits the directory size to nnn records (default is 500).",
    "    " + Q + "C:\\TELOX" + Q + " causes the directory file TELOX.DIR to be used.",
    "",
    "    " + Q + "SET DIAL=C:\\PHONE.DIR" + Q + " will force C:\\PHONE.DIR to be used.",
    "    " + Q + "SET TELOXCFG=C:\\" + Q + " will use C:\\ as path for configuration & log files.",
    "    " + Q + "SET COMPORT=2:300" + Q + " forces TELOX to use COM port 2 and 300 baud.",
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
