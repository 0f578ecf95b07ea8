#pragma once
// The menu bar: one line of words with an explanation of the highlighted word
// on the row below.
#include <span>
#include <string>

#include "tx66/toolkit/toolkit.h"

// words is rewritten in its padded form; count receives the number of words;
// choice: in, the word to highlight first; out, the chosen word or 0. Answers the
// status: 0, or -1 when cancelled. A clockRow other than 0 keeps the time of
// day shown on that row (CLOCK) while the bar waits.
int MENU123(Toolkit& tk, std::string& words, int row, int fg, int bg, int& count,
            std::span<const std::string> explanations, int& choice, int clockRow = 0);
