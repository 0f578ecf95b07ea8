#pragma once
// The main menu: its thirteen functions and the directory list.
#include <cstdint>

struct Program;
struct StartupState;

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

// The main menu's thirteen texts into MenuItems 1 to 13.
void FillMenuItems(StartupState& s);
// The main loop, entered after a directory was loaded: the menu of 13
// functions, each of which returns here. Never returns (it ends through Quit,
// which throws ProgramExit).
void MainMenu(Program& p);
