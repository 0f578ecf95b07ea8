// The colour setup: COLOR or MONO, and the editor that steps the window
// colours live, on an example window, until ENTER, ESC, F10 or a click.
#include "tx66/config/colour_setup.h"

#include <array>
#include <span>
#include <string>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/config/setup_common.h"
#include "tx66/program/configuration.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"

namespace {

enum Scheme { Cancelled = 0, ColourScheme = 1, MonoScheme = 2 };
const std::array<std::string, 2> SchemeChoices = {"COLOR", "MONO"};

constexpr int Foregrounds = 16;  // 0 to 15
constexpr int Backgrounds = 8;   // 0 to 7
constexpr int ClockRow = 3;

// The key texts of the status line: arrows up and down, left and right.
const std::string EditorKeys = std::string("Fore: ") + char(24) + ' ' + char(25) + "   Back: " + char(27) + ' ' +
                               char(26) + "  Selected Fore: PgUp PgDn, RETURN to set";

int Wrapped(int value, int range) { return ((value % range) + range) % range; }

// One step of a foreground through 0 to 15 (15 wraps to 0 and back), one step
// more when it lands on the background. The step is taken modulo 16, so a
// value outside 0 to 15 comes back into that range.
int16_t StepFore(int fore, int delta, int back) {
  fore = Wrapped(fore + delta, Foregrounds);
  if (fore == back) fore = Wrapped(fore + delta, Foregrounds);
  return static_cast<int16_t>(fore);
}

// One step of the background through 0 to 7, on past either foreground.
int16_t StepBack(int back, int delta, int fore, int highlight) {
  do {
    back = Wrapped(back + delta, Backgrounds);
  } while (back == fore || back == highlight);
  return static_cast<int16_t>(back);
}

// The example window: the selected number in the highlight colour, the main
// menu in the window colours, each with its colour numbers.
void DrawExample(Program& p) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  NewScreen(tk);
  StatusLine(tk, EditorKeys);
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(tk, 10, 15, 14, 67, style, c.WindowFore, c.WindowBack, explode, shadow, "COLOR SETUP FOR WINDOWS");
  SetPrintColours(tk, c.HighlightFore, c.WindowBack);
  Locate(tk, 13, 23);
  Print(tk, "SELECTED NUMBER EXAMPLE   Fore:" + NumberText(c.HighlightFore));
  SetPrintColours(tk, c.WindowFore, c.WindowBack);
  Locate(tk, 11, 20);
  Print(tk, "MAIN MENU EXAMPLE     Fore:" + NumberText(c.WindowFore) + "   Back:" + NumberText(c.WindowBack));
}

// Steps the colour variables in use until ENTER, ESC or F10 (a left click is
// ENTER, a right click F10), then stores them in PackedColours. A highlight
// above 15 (a blinking colour from a file edited by hand) is kept until PgUp
// or PgDn steps it, which takes it modulo 16, so that it stays a colour and
// the packed value fits 16 bits.
void EditWindowColours(Program& p) {
  ColourVariables& c = p.colours;
  for (;;) {
    DrawExample(p);
    int16_t code = 0;
    WaitKeyOrClick(p.tk, code);
    if (code == key::Enter || code == key::Esc || code == key::F10) break;
    if (code == key::PgUp || code == key::PgDn) {
      c.HighlightFore = StepFore(c.HighlightFore, code == key::PgUp ? 1 : -1, c.WindowBack);
    } else if (code == key::Up || code == key::Down) {
      c.WindowFore = StepFore(c.WindowFore, code == key::Up ? 1 : -1, c.WindowBack);
    } else if (code == key::Right || code == key::Left) {
      c.WindowBack = StepBack(c.WindowBack, code == key::Right ? 1 : -1, c.WindowFore, c.HighlightFore);
    } else {
      ToneHigh(p.tk);
    }
  }
  p.Configuration.PackedColours = static_cast<int16_t>(c.HighlightFore * 256 + c.WindowFore * 16 + c.WindowBack);
}

}  // namespace

void ColourSetup(Program& p) {
  Toolkit& tk = p.tk;
  ConfigurationRecord& config = p.Configuration;
  NewScreen(tk);
  StatusLine(tk, SetupInstructions);
  ToneHigh(tk);

  const ColourVariables& c = tk.Colours();
  std::string title = "SELECT", position = "0";
  int rows = static_cast<int>(SchemeChoices.size()), shadow = 0, clockRow = ClockRow;
  int selection = config.UseMono != 0 ? MonoScheme : ColourScheme;
  POPLIST(tk, title, rows, rows, SchemeChoices, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position,
          shadow, selection, clockRow, 0);
  if (selection == MonoScheme) {
    config.UseMono = 1;
  } else if (selection == ColourScheme) {
    // The editor starts from the colours in use: the monochrome ones when
    // that scheme was in force.
    config.UseMono = 0;
    EditWindowColours(p);
  }
  SetColours(p);
}
