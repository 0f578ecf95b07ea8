#pragma once
// What the setup screens share: the instruction of their lists and the field
// editor on a stored setting.
#include <cstdint>
#include <string>

#include "tx66/toolkit/toolkit.h"

// The status line under the setup lists.
inline constexpr const char* SetupInstructions =
    "Highlight your selection & press ENTER or click on selection with mouse";

// The double quote: TELOX.CFG encloses its texts in it, so a text holding one
// could not be read back; the setup editors refuse it with the error tones.
inline constexpr const char* RefusedInSettings = "\"";

// Edits the setting in columns firstCol..lastCol from the cursor's column on
// (EditField, the double quote refused) and answers the key that ended it. The
// field shows the setting cut to its width; the setting takes the edited text
// only when it differs from what the field showed, so that a longer text is
// cut only when the user edits it.
int16_t EditSetting(Toolkit& tk, std::string& setting, int firstCol, int lastCol);
