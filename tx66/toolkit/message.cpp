// The message window.
#include "tx66/toolkit/message.h"

#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

// Empties the screen, sounds the alert and draws the framed text first, then blocks the caller in
// a timed wait or a key wait.
void MessageBox(Toolkit& tk, const std::string& text, double seconds, const std::string& status) {
  NewScreen(tk);
  AlertTones(tk);
  std::string t = text.substr(0, 76);
  int len = static_cast<int>(t.size());
  // The interior has one blank on each side of the text: 76 characters give left 2 and right 79,
  // leaving columns 1 and 80 for the frame.
  int left = 40 - len / 2;
  int right = left + len + 1;
  int style = 1, explode = 1, shadow = 1;
  const ColourVariables& c = tk.Colours();
  MAKEWIND(tk, 13, left, 13, right, style, c.MessageFore, c.WindowBack, explode, shadow, "");
  SetPrintColours(tk, c.WindowFore, c.WindowBack);
  Locate(tk, 13, left + 1);
  Print(tk, t);
  if (!status.empty()) StatusLine(tk, status);
  if (seconds != 0) {
    int escaped = 0;
    WAIT(tk, seconds, escaped);
  } else {
    StatusLine(tk, "Press any key to continue");
    int16_t code = 0;
    WaitKeyOrClick(tk, code);
  }
}
