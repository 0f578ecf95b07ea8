#pragma once
// The waiting pass shared by the pop-up list and the menu bar: the pointer is
// asked first, then the keyboard, and a pass that finds nothing lets the
// machine idle.
#include <cstdint>

#include "tx66/toolkit/screen.h"

// The pointer's text cell and the presses of each button since the last query.
struct PointerReading {
  int row = 0, col = 0;
  int left = 0, right = 0;
};

inline PointerReading ReadPointer(Toolkit& tk) {
  int x = 0, y = 0;
  MouseGetPos(tk, x, y);
  PointerReading p{y / 8 + 1, x / 8 + 1};
  MousePressCounts(tk, p.left, p.right);
  return p;
}

// Repeats passes until a key arrives or the mouse stands for one. beforePass()
// runs at the start of every pass and answers the seconds until it next has
// something to do (Machine::NoDeadline for nothing), which bounds the idle
// wait; mouseKey() answers the key a click stands for, or 0 for nothing (it is
// asked only with a mouse present).
template <class BeforePass, class MouseKey>
int16_t WaitForKey(Toolkit& tk, bool mousePresent, BeforePass beforePass, MouseKey mouseKey) {
  for (;;) {
    const double due = beforePass();
    if (mousePresent) {
      int16_t key = mouseKey();
      if (key != 0) return key;
    }
    if (auto stroke = ReadKey(tk)) return KeyCodeOf(*stroke);
    tk.m.Idle(due);
  }
}
