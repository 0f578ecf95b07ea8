#pragma once
// The text screen as the program sees it: 25 rows of 80 cells, each a CP437
// character in the low byte and an attribute in the high byte, plus the cursor.
// This is pure data; only the display of a machine turns it into terminal output.
#include <array>
#include <cstdint>

class VideoMemory {
 public:
  static constexpr int Rows = 25;
  static constexpr int Cols = 80;
  static constexpr int Cells = Rows * Cols;

  struct Cursor {
    int row = 1;
    int col = 1;
    bool visible = true;
    int start = 6;  // first scan line of the cursor shape
    int end = 7;    // last scan line
  };

  // Rows and columns count from 1. Positions off the screen read as 0 and are
  // not written.
  uint16_t Cell(int row, int col) const;
  void SetCell(int row, int col, uint16_t cell);
  uint8_t Char(int row, int col) const { return Cell(row, col) & 0xFF; }
  uint8_t Attr(int row, int col) const { return Cell(row, col) >> 8; }

  // Linear access by cell offset 0..1999, as a copy of the whole screen uses it.
  const std::array<uint16_t, Cells>& All() const { return cells_; }
  void SetAll(const std::array<uint16_t, Cells>& cells);

  const Cursor& GetCursor() const { return cursor_; }
  void SetCursorPos(int row, int col);
  void SetCursorVisible(bool visible);
  void SetCursorShape(int start, int end);

  // Grows on every change of a cell or the cursor, so a display can tell
  // whether it has anything to draw.
  uint64_t Generation() const { return generation_; }

 private:
  std::array<uint16_t, Cells> cells_{};
  Cursor cursor_;
  uint64_t generation_ = 1;
};
