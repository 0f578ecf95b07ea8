#pragma once
// The pop-up list: the program's one selection control.
#include <span>
#include <string>

#include "tx66/toolkit/toolkit.h"

// Shows items[0..count-1] (item k is items[k - 1]) in a framed window and lets the
// user choose. selection: in, the item to highlight first; out, the chosen item
// or 0 when cancelled. title is emptied; rows, position, shadow and clockRow may be
// corrected in the caller's variables.
void POPLIST(Toolkit& tk, std::string& title, int& rows, int count, std::span<const std::string> items,
             int fg, int bg, int titleFg, int titleBg, std::string& position, int& shadow, int& selection,
             int& clockRow, double blankSeconds);
