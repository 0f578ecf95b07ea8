#pragma once
// The message window: a one-line text in a centred window, shown for a time or
// until a key or button. It waits, so it stands above the screen layer and the
// waits.
#include <string>

#include "tx66/toolkit/toolkit.h"

// The text in a centred one-line window, then a wait of `seconds` (0: until a
// key or button). Texts of more than 76 characters are cut to 76.
// A status text that is not empty stands on the status line meanwhile.
void MessageBox(Toolkit& tk, const std::string& text, double seconds, const std::string& status = "");
