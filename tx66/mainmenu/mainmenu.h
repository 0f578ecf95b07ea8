#pragma once
// The main menu and the selected-number panel.
struct Program;

// The main loop: runs until the user quits (Quit throws ProgramExit).
void MainMenu(Program& p);
