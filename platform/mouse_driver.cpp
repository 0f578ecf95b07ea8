// The mouse driver's rules: what a reset answers, how presses are counted and
// cleared, and how the pointer stays within its limits. Positions are pixels,
// 8 per text cell, as in the PC's text modes.
#include "platform/mouse_driver.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
constexpr int kPixelsPerCell = 8;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 200;

int Bit(MouseDriver::Button b) { return 1 << static_cast<int>(b); }
bool Valid(MouseDriver::Button b) { return b == MouseDriver::Left || b == MouseDriver::Right; }
}  // namespace

// Answers the number of buttons (0 without a mouse). The pointer goes to the
// centre of the screen, hidden, with the limits of the whole screen; presses
// counted so far are forgotten, so a pop-up that resets the driver when it
// opens does not see a click meant for the screen before it.
int MouseDriver::Reset() {
  if (!installed_) return 0;
  Pump();
  presses_[Left] = presses_[Right] = 0;
  wheel_ = 0;
  visible_ = false;
  xMin_ = 0;
  yMin_ = 0;
  xMax_ = kScreenWidth - 1;
  yMax_ = kScreenHeight - 1;
  x_ = kScreenWidth / 2;
  y_ = kScreenHeight / 2;
  return buttons_;
}

void MouseDriver::GetPos(int& x, int& y) {
  Pump();
  x = x_;
  y = y_;
}

int MouseDriver::ButtonState() {
  Pump();
  return held_;
}

void MouseDriver::SetPos(int x, int y) {
  x_ = x;
  y_ = y;
  Clamp();
}

int MouseDriver::PressCount(Button b) {
  Pump();
  if (!Valid(b)) return 0;
  int n = std::exchange(presses_[b], 0);
  pressesReported_ += n;
  return n;
}

int MouseDriver::WheelCount() {
  Pump();
  return std::exchange(wheel_, 0);
}

// The driver accepts the bounds in either order.
void MouseDriver::SetLimits(int xMin, int yMin, int xMax, int yMax) {
  xMin_ = std::min(xMin, xMax);
  xMax_ = std::max(xMin, xMax);
  yMin_ = std::min(yMin, yMax);
  yMax_ = std::max(yMin, yMax);
  Clamp();
}

void MouseDriver::MotionAt(int row, int col) {
  if (!installed_) return;
  x_ = (col - 1) * kPixelsPerCell;
  y_ = (row - 1) * kPixelsPerCell;
  Clamp();
}

void MouseDriver::Press(Button b, int row, int col) {
  if (!installed_ || !Valid(b)) return;
  MotionAt(row, col);
  held_ |= Bit(b);
  if (presses_[b] < INT16_MAX) ++presses_[b];
}

void MouseDriver::Release(Button b, int row, int col) {
  if (!installed_ || !Valid(b)) return;
  MotionAt(row, col);
  held_ &= ~Bit(b);
}

void MouseDriver::Wheel(bool up) {
  if (!installed_) return;
  wheel_ = std::clamp(wheel_ + (up ? -1 : 1), -INT16_MAX, static_cast<int>(INT16_MAX));
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, xMin_, xMax_);
  y_ = std::clamp(y_, yMin_, yMax_);
}
