#pragma once
// Text helpers for the CP437 texts of both programs: upper-casing, blank
// trimming, fixed-width fields, and numbers as the program writes and reads
// them. A text is a std::string of CP437 bytes; a "blank" is the space (32).
#include <cstdint>
#include <string>
#include <string_view>

// The text with the letters a to z made capitals; every other byte unchanged.
std::string Upper(std::string_view s);

// The text without the blanks at its end.
std::string TrimRight(std::string_view s);

// The text without the blanks at its start and its end.
std::string Trim(std::string_view s);

// The text padded with blanks to `width` bytes, or cut to its first `width`
// bytes when it is longer (a negative width gives an empty text).
std::string PadField(std::string_view s, int width);

// A number as the program writes it on screen and in print: a leading blank
// (or "-" when negative), the decimal digits and a trailing blank: " 5 ", "-5 ".
std::string NumberText(int64_t n);

// A number as a text built from it: NumberText without the trailing blank:
// " 5", "-5".
std::string NumberStr(int64_t n);

// The numeric value of a text, read as a decimal number (an optional sign,
// digits, an optional fraction) from its start after leading blanks. 0 when the
// text does not begin with a number. "12abc" is 12, " -3.5" is -3.5, "x1" is 0.
double Val(std::string_view s);
