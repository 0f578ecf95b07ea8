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
// The same as a view into `s`, for callers that copy it where it is needed.
std::string_view TrimRightView(std::string_view s);

// The text without the blanks at its start and its end.
std::string Trim(std::string_view s);

// The text padded with blanks to `width` bytes, or cut to its first `width`
// bytes when it is longer (a negative width gives an empty text).
std::string PadField(std::string_view s, int width);
// PadField into an existing text, which keeps its storage when it has room.
void AssignPadded(std::string& into, std::string_view s, int width);
// PadField into `width` bytes at `into`.
void CopyPadded(char* into, std::string_view s, int width);

// A number as the program writes it on screen and in print: a leading blank
// (or "-" when negative), the decimal digits and a trailing blank: " 5 ", "-5 ".
std::string NumberText(int64_t n);

// A number as a text built from it: NumberText without the trailing blank:
// " 5", "-5".
std::string NumberStr(int64_t n);

// How Val reads a number: Decimal reads an optional sign, digits and an optional
// fraction after leading blanks; WithExponent ignores blanks, tabs and line feeds
// wherever they stand and reads an exponent (E or D, with an optional sign) too,
// as the position texts of pop-ups are read.
enum class NumberSyntax { Decimal, WithExponent };

// The numeric value of a text, read from its start. 0 when the text does not
// begin with a number: "12abc" is 12, " -3.5" is -3.5, "x1" is 0; with the
// exponent, " 1 2" is 12 and "1.5E2" is 150. A number too large for a double is
// the largest double.
double Val(std::string_view s, NumberSyntax syntax = NumberSyntax::Decimal);

// The letter a to z made a capital; every other byte unchanged.
char UpperChar(char c);

// True when `upperNeedle` (already in capitals) occurs, with the letters a to z
// of the text made capitals, in one of the fields of `fields`: a run of fields
// of `width` bytes each, one after the other (a match across two fields does
// not count; a single text is one field of its own size). An empty needle
// occurs everywhere. Nothing is copied, so a search allocates nothing.
bool FieldsContainUpper(std::string_view fields, size_t width, std::string_view upperNeedle);

// The position of the first byte that is not a blank, npos when there is none.
size_t FirstNonBlank(std::string_view s);

// The text with every byte below 32 (CR, LF, Ctrl-Z and the other control
// characters) made a blank, so that it stays one line of text.
std::string BlankControls(std::string_view s);
