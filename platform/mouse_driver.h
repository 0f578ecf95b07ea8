#pragma once
// The mouse driver's rules, shared by both machines: reset, the pointer flag,
// the position in pixels (8 per text cell), the press counts per button since
// the last query, the buttons held now, and the limits. A machine only feeds it
// events; the program asks it questions.
#include <cstdint>
#include <functional>

class MouseDriver {
 public:
  enum Button { Left = 0, Right = 1 };

  // --- what the program asks (the driver functions) ---
  // Reset: answers the number of buttons, 0 when there is no mouse. Clears the
  // counts and hides the pointer.
  int Reset();
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }
  bool Visible() const { return visible_; }
  void GetPos(int& x, int& y);
  // Button bits held now: bit 0 left, bit 1 right.
  int ButtonState();
  void SetPos(int x, int y);
  // Presses of the button since the previous query of that button; the query
  // clears the count.
  int PressCount(Button b);
  void SetLimits(int xMin, int yMin, int xMax, int yMax);
  // Notches the wheel has turned since the previous query, negative away from
  // the user (up), positive towards (down); the query clears the count.
  int WheelCount();

  // --- what a machine feeds in ---
  void SetInstalled(bool installed, int buttons = 2) {
    installed_ = installed;
    buttons_ = buttons;
  }
  bool Installed() const { return installed_; }
  // Pointer moved onto a text cell (rows and columns from 1).
  void MotionAt(int row, int col);
  void Press(Button b, int row, int col);
  void Release(Button b, int row, int col);
  // The wheel turned one notch: up (away from the user) or down.
  void Wheel(bool up);
  // Called before every query so that a machine can fetch events waiting in
  // its input first.
  std::function<void()> pump;
  // How many presses the queries have reported so far (the simulated machine
  // tells from it that the program took input).
  int64_t PressesReported() const { return pressesReported_; }

 private:
  void Pump() {
    if (pump) pump();
  }
  void Clamp();
  bool installed_ = false;
  int buttons_ = 2;
  bool visible_ = false;
  int x_ = 0, y_ = 0;
  int xMin_ = 0, yMin_ = 0, xMax_ = 639, yMax_ = 199;
  int held_ = 0;
  int presses_[2] = {0, 0};
  int wheel_ = 0;
  int64_t pressesReported_ = 0;
};
