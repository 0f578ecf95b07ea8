#pragma once
// Small text routines: the word splitter and the number, time and date texts.
#include <string>

#include "tx66/toolkit/toolkit.h"

// The next word of the text (an empty text continues the one kept).
std::string TOKEN(Toolkit& tk, const std::string& text, const std::string& delimiters);
// The value as text with at least two characters (7 -> "07"; the sign is lost).
std::string TwoDigits(double value);
// "hh:mm:ss" (24-hour) as "hh:mm:ss am" / "hh:mm:ss pm".
std::string TimeText(const std::string& time);
// "mm-dd-yyyy" as "May. 9, 1991".
std::string DateText(const std::string& date);
