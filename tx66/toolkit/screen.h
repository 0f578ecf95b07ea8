#pragma once
// The text screen, windows, the console print layer, the mouse layer, the key
// code convention with the keyboard-or-button polls, and the alert sounds.
#include <optional>
#include <string>

#include "tx66/toolkit/toolkit.h"

// --- video memory and windows ---

// Writes the text from (row, col) on, every cell with the one attribute; a text
// passing column 80 goes on at column 1 of the next row. Cursor, colours and
// pointer are untouched.
void FastPrint(Toolkit& tk, const std::string& text, int row, int col, int attribute);
void SaveScreen(Toolkit& tk, int mode, ScreenImage& buffer);
void RestoreScreen(Toolkit& tk, int mode, const ScreenImage& buffer);
// A framed window; top..bottom, left..right is the interior and the frame lies
// one cell outside. Writes back the corrected frame style, explode (always 0)
// and shadow (0 when too near the left edge).
void MAKEWIND(Toolkit& tk, int top, int left, int bottom, int right, int& frameStyle, int fg, int bg,
              int& explode, int& shadow, const std::string& title);
// The title block on rows 1-6.
void TITLE(Toolkit& tk, const std::string& title);
// Clears the screen and draws the title block with the version and today's date.
void NewScreen(Toolkit& tk);
// Clears row 25 and shows the text centred between two blinking marks; texts
// of more than 71 characters are cut to 71. The terminal shows it at once.
void StatusLine(Toolkit& tk, const std::string& text);
// The same in video memory only, for a text that another replaces at once.
void WriteStatusLine(Toolkit& tk, const std::string& text);
// Sends what is drawn to the terminal now: before work that does not wait
// (loading, sorting, rewriting a file), so that the message shown for it is
// seen while it runs. The status line does it itself.
void ShowNow(Toolkit& tk);
// Centre point for a pop-up of the given size in a screen quadrant; answers the
// status (0, or -2 for an unknown quadrant, which becomes 0).
int SETQUAD(Toolkit& tk, int& quadrant, int& row, int& col, int width, int height);

// --- the console print layer (cursor and current colours) ---

// Current print colours: foreground 0-31 (16 + c blinks), background 0-7.
void SetPrintColours(Toolkit& tk, int fore, int back);
// The attribute the current print colours give.
int PrintAttribute(const Toolkit& tk);
void Locate(Toolkit& tk, int row, int col);
void ShowCursor(Toolkit& tk, bool visible);
// Prints at the cursor in the current colours and moves the cursor past it.
void Print(Toolkit& tk, const std::string& text);
// Clears the whole screen in the current colours; the cursor goes to (1, 1).
void ClearScreen(Toolkit& tk);
void PrintCentred(Toolkit& tk, const std::string& text, int row);
void BlankField(Toolkit& tk, int row, int col, int width);
void PrintAt(Toolkit& tk, const std::string& text, int row, int col, int width);

// --- the text window (rows top to bottom that scroll) ---

// Makes rows top to bottom the text window (bounds outside 1 to 25, or reversed,
// give the whole screen) and puts the cursor at its first row, column 1.
void SetTextWindow(Toolkit& tk, int top, int bottom);
// Clears the text window in the current colours; the cursor goes to its first
// row, column 1.
void ClearTextWindow(Toolkit& tk);
// Prints the text at the cursor in the current colours and ends the line: a
// text passing column 80 goes on at the next row, and a row past the window's
// last scrolls the window up by one, the new last row blank in the current
// colours. The cursor ends at column 1 of the row after the text. A cursor
// outside the window starts at the window's first row.
void PrintLine(Toolkit& tk, const std::string& text);

// --- the mouse layer (silent while no mouse is present) ---

void MouseInit(Toolkit& tk, int& present);
void MouseShow(Toolkit& tk);
void MouseHide(Toolkit& tk);
void MouseGetPos(Toolkit& tk, int& x, int& y);
void MouseGetState(Toolkit& tk, int& buttons, int& x, int& y);
void MouseSetPos(Toolkit& tk, int x, int y);
void MousePressCounts(Toolkit& tk, int& left, int& right);
void MouseButtonsDown(Toolkit& tk, int& left, int& right);
// Notches of the wheel since the last query: negative up, positive down.
void MouseWheel(Toolkit& tk, int& notches);
void MouseSetLimits(Toolkit& tk, int xMin, int yMin, int xMax, int yMax);
void WaitMouseRelease(Toolkit& tk);

// --- keys ---

// The key code of a key: its character, or minus the scan code of an extended key.
int16_t KeyCodeOf(const KeyStroke& key);
// One key read: the key typed, or nothing, without waiting.
std::optional<KeyStroke> ReadKey(Toolkit& tk);
// One poll of keyboard and buttons, no wait: left press 13, right press 27,
// else the key's first byte (0 for an extended key, which is consumed), or 0.
void PollKeyOrClick(Toolkit& tk, int16_t& code);
// Waits for a key or a button press: left 13, right -68 (F10), else the key code.
void WaitKeyOrClick(Toolkit& tk, int16_t& code);

// --- sounds ---

// Three-tone alert, only when sound is on.
void AlertTones(Toolkit& tk);
// The same three tones whatever the sound setting (lists and menus).
void ErrorTones(Toolkit& tk);
void ToneHigh(Toolkit& tk);
void ToneLow(Toolkit& tk);

// R(x): rounding to the nearest integer, an exact half to the even neighbour.
int RoundHalfEven(double x);
