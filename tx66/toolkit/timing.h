#pragma once
// Waiting and the running clock on the title band.
#include "tx66/toolkit/toolkit.h"

// Waits the given time; ESC or the right button ends it early (escaped = -1).
// An impossible time becomes 1 second, also in the caller's variable.
void WAIT(Toolkit& tk, double& seconds, int& escaped);
// Waits the given time, across midnight too; keys and mouse are not looked at.
void DELAY(Toolkit& tk, double seconds);
// Seconds the time of day has moved on since `start` (a time of day), counting
// a passed midnight: for waits shorter than a day.
double SecondsSince(Toolkit& tk, double start);
// Shows the time of day at (row, 68) when it has changed since last shown.
void CLOCK(Toolkit& tk, int row);
// Seconds until the time of day reaches its next whole second, when the
// running clock next changes: the time a loop showing it gives the idle wait.
double UntilNextSecond(Toolkit& tk);
