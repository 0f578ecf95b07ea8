// The field editor on a stored setting, which keeps a longer text whole unless
// it is edited.
#include "tx66/config/setup_common.h"

#include "formats/text.h"
#include "tx66/toolkit/editfield.h"

int16_t EditSetting(Toolkit& tk, std::string& setting, int firstCol, int lastCol) {
  const std::string shown = TrimRight(setting.substr(0, static_cast<size_t>(lastCol - firstCol + 1)));
  std::string text = shown;
  int16_t key = 0;
  EditField(tk, text, firstCol, lastCol, key, RefusedInSettings);
  if (text != shown) setting = text;
  return key;
}
