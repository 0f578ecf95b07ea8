#pragma once
// The single-line text field editor used by every dialog that asks for text.
#include <string>

#include "tx66/toolkit/toolkit.h"

// Edits the text on the cursor's row in columns firstCol..lastCol, starting at
// the cursor's column. On return the text holds the field without trailing
// blanks and key the key that ended the editing. A printable character found in
// `refused` is not entered: the error tones sound and the editing goes on.
void EditField(Toolkit& tk, std::string& text, int firstCol, int lastCol, int16_t& key,
               const std::string& refused = "");
