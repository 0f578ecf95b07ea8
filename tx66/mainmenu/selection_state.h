#pragma once
// The selection: which entry (or keyboard number) the main menu works on, and
// its texts as the selected-number panel shows them.
#include <cstdint>
#include <string>

struct SelectionState {
  // 0 none, > 0 an entry, -1 a number from the keyboard, -2 / -3 an entry being
  // added or restored.
  int16_t SelectedEntry = 0;
  std::string SelectedName;
  std::string SelectedAddress1;
  std::string SelectedAddress2;
  std::string SelectedAddress3;
  std::string SelectedPhone;
  std::string SelectedNote;
};
