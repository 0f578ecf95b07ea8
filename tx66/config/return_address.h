#pragma once
// The return-address editor: the four lines printed on envelopes.
struct Program;

// Edits the four ReturnAddress lines in a window, each change stored at once;
// F10 empties all four, ESC leaves.
void EditReturnAddress(Program& p);
