#pragma once
// The main menu and the selected-number panel.
#include <cstdint>

struct Program;

// The main-menu items, as numbered in MenuItems.
namespace item {
constexpr int Dial = 1;
constexpr int HangUp = 2;
constexpr int Select = 3;
constexpr int Search = 4;
constexpr int RepeatSearch = 5;
constexpr int Update = 6;
constexpr int NumberFromKeyboard = 7;
constexpr int EditPrefixes = 8;
constexpr int LogCall = 9;
constexpr int NewDirectory = 10;
constexpr int Setup = 11;
constexpr int Utilities = 12;
constexpr int Quit = 13;
}  // namespace item

// The main loop, entered after a directory was loaded: the menu of 13
// functions, each of which returns here. Never returns (it ends through Quit,
// which throws ProgramExit).
void MainMenu(Program& p);
// Fills the selected texts from SelectedEntry (> 0 an entry, -1 the keyboard
// number, -2 empty, -3 the restore work slot, 0 as they are), expands the
// prefix letters of SelectedPhone when applyPrefix is not 0, and draws the
// selected-number panel.
void ShowSelected(Program& p, int applyPrefix);
// "No number has been selected yet" in the message window for 4 seconds.
void NoSelectionMessage(Program& p);
