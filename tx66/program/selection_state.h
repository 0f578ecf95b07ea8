#pragma once
// The selection: which entry (or keyboard number) the main menu works on, its
// texts as the selected-number panel shows them, and what the main menu keeps
// between its displays (highlighted item, list position, the last search).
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
  // SelectedPhone holds its prefix letters expanded already: it is expanded
  // once, so the number shown is the number dialled and logged.
  bool SelectedPhoneExpanded = false;

  // The main-menu item highlighted when the menu is shown next.
  int16_t MenuChoice = 0;
  // The directory-list item highlighted when the list is shown next; 0 while
  // the list is not running.
  int16_t ListPosition = 0;
  // Index in DirectoryEntries of the last search hit; kept between searches and
  // across loads, so a repeat goes on from it.
  int16_t SearchHit = 0;
  // The last search text, kept for the whole run so a search can be repeated.
  std::string SearchText;
  // What the last dial answered: 0 back to the menu, -1 log the call, > 1 the
  // error of a failed write to the serial port.
  int16_t DialResult = 0;
};
