#pragma once
// The colour setup: the colour or the monochrome scheme, and the live editor
// of the window colours.
struct Program;

// Lets the user choose COLOR or MONO. COLOR opens the editor of the window
// colours (starting from the colours in use) and stores them in PackedColours;
// the colour variables are then derived anew.
void ColourSetup(Program& p);
