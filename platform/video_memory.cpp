// The 80 x 25 text screen as data: cells and cursor, and a generation counter
// that tells a display when there is something new to draw.
#include "platform/video_memory.h"

#include <algorithm>

namespace {
bool OnScreen(int row, int col) {
  return row >= 1 && row <= VideoMemory::Rows && col >= 1 && col <= VideoMemory::Cols;
}
int Offset(int row, int col) { return (row - 1) * VideoMemory::Cols + (col - 1); }
}  // namespace

uint16_t VideoMemory::Cell(int row, int col) const {
  return OnScreen(row, col) ? cells_[Offset(row, col)] : 0;
}

void VideoMemory::SetCell(int row, int col, uint16_t cell) {
  if (!OnScreen(row, col)) return;
  uint16_t& c = cells_[Offset(row, col)];
  if (c == cell) return;
  c = cell;
  ++generation_;
}

void VideoMemory::SetAll(const std::array<uint16_t, Cells>& cells) {
  if (cells == cells_) return;
  cells_ = cells;
  ++generation_;
}

// A position off the screen is brought to its nearest edge, as the adapter
// keeps its cursor on the screen.
void VideoMemory::SetCursorPos(int row, int col) {
  row = std::clamp(row, 1, Rows);
  col = std::clamp(col, 1, Cols);
  if (row == cursor_.row && col == cursor_.col) return;
  cursor_.row = row;
  cursor_.col = col;
  ++generation_;
}

void VideoMemory::SetCursorVisible(bool visible) {
  if (visible == cursor_.visible) return;
  cursor_.visible = visible;
  ++generation_;
}

void VideoMemory::SetCursorShape(int start, int end) {
  if (start == cursor_.start && end == cursor_.end) return;
  cursor_.start = start;
  cursor_.end = end;
  ++generation_;
}
