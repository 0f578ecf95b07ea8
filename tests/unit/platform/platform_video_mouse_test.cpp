// Video memory, the CP437 table, the error names and the mouse driver's rules.
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/mouse_driver.h"
#include "platform/video_memory.h"

namespace {

TEST(VideoMemory, CellsAreAddressedFromOneAndOffScreenIsIgnored) {
  VideoMemory v;
  // A cell holds its attribute in the high byte and its character in the low byte, so 0x1F41 reads
  // back as attribute 0x1F and character 0x41.
  v.SetCell(1, 1, 0x1F41);
  v.SetCell(25, 80, 0x0742);
  EXPECT_EQ(v.Char(1, 1), 0x41);
  EXPECT_EQ(v.Attr(1, 1), 0x1F);
  EXPECT_EQ(v.All()[0], 0x1F41);
  EXPECT_EQ(v.All()[VideoMemory::Cells - 1], 0x0742);

  const uint64_t before = v.Generation();
  // Each pair lies one step past an edge: row 0, row 26, column 0, column 81. Such a cell reads as
  // 0 even after a write, and the write must leave the generation alone.
  for (auto [row, col] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    v.SetCell(row, col, 0xFFFF);
    EXPECT_EQ(v.Cell(row, col), 0) << row << "," << col;
  }
  EXPECT_EQ(v.Generation(), before);
}

TEST(VideoMemory, GenerationGrowsOnlyOnChange) {
  VideoMemory v;
  uint64_t g = v.Generation();
  v.SetCell(3, 3, 0);  // unchanged
  EXPECT_EQ(v.Generation(), g);
  v.SetCell(3, 3, 0x0720);
  EXPECT_GT(v.Generation(), g);

  g = v.Generation();
  // Writing back the values already held is no change: the setters go by the values, not by the
  // number of calls.
  v.SetAll(v.All());
  v.SetCursorVisible(v.GetCursor().visible);
  v.SetCursorPos(v.GetCursor().row, v.GetCursor().col);
  EXPECT_EQ(v.Generation(), g);
  v.SetCursorShape(3, 7);
  EXPECT_GT(v.Generation(), g);
}

TEST(VideoMemory, CursorStaysOnTheScreen) {
  VideoMemory v;
  // SetCell drops a position off the screen, but the cursor is moved to the nearest edge, row and
  // column each on its own.
  v.SetCursorPos(30, 90);
  EXPECT_EQ(v.GetCursor().row, 25);
  EXPECT_EQ(v.GetCursor().col, 80);
  v.SetCursorPos(0, -4);
  EXPECT_EQ(v.GetCursor().row, 1);
  EXPECT_EQ(v.GetCursor().col, 1);
}

TEST(Cp437, GlyphsBothWays) {
  struct {
    uint8_t byte;
    char32_t glyph;
  } const kCases[] = {
      {1, U'☺'},   {15, U'☼'},  {27, U'←'},  {31, U'▼'},  {'A', U'A'}, {127, U'⌂'},
      {128, U'Ç'}, {179, U'│'}, {201, U'╔'}, {219, U'█'}, {225, U'ß'}, {255, U'\u00A0'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(cp437::ToUnicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(cp437::FromUnicode(c.glyph), c.byte) << int(c.byte);
  }
  // Byte 0 draws as a blank, which reads back as the blank.
  EXPECT_EQ(cp437::ToUnicode(0), U' ');
  EXPECT_EQ(cp437::FromUnicode(U' '), 32);
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  // Starts at 1 because byte 0 shares the blank with byte 32 and cannot come back. As the other
  // bytes all survive the round trip, no two of them share a glyph.
  for (int b = 1; b < 256; ++b) {
    const char32_t g = cp437::ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(b >= 32 || g >= 0x80) << "byte " << b << " would reach the terminal as a control";
    EXPECT_EQ(cp437::FromUnicode(g), b) << "byte " << b;
  }
}

TEST(Cp437, ControlsMapToThemselvesAndOthersToNothing) {
  // The arrow glyph of byte 27 also reads back as 27, so two characters lead to this byte, while
  // ToUnicode gives only the arrow.
  EXPECT_EQ(cp437::FromUnicode(27), 27);
  EXPECT_EQ(cp437::FromUnicode(127), 127);
  EXPECT_EQ(cp437::FromUnicode(U'β'), 225);  // drawn like sharp s
  EXPECT_FALSE(cp437::FromUnicode(U'中').has_value());
  EXPECT_FALSE(cp437::FromUnicode(U'€').has_value());
}

TEST(Cp437, TextsInUtf8) {
  // One, two and three bytes a glyph; ESC and NUL never pass as themselves.
  EXPECT_EQ(cp437::ToUtf8(std::string("Ann \x1b[2J\x81\xdb\x00", 11)), "Ann \u2190[2J\u00fc\u2588 ");
  EXPECT_EQ(cp437::ToUtf8(""), "");
}

TEST(ErrorNames, KnownAndUnknownNumbers) {
  EXPECT_STREQ(err::Name(24), "Device timeout");
  EXPECT_STREQ(err::Name(53), "File not found");
  EXPECT_STREQ(err::Name(71), "Disk not ready");
  EXPECT_STREQ(err::Name(76), "Path not found");
  EXPECT_STREQ(err::Name(12345), "Error 12345");
}

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override { mouse.SetInstalled(true); }
  MouseDriver mouse;
};

TEST(MouseAbsent, ResetAnswersNoButtonsAndEventsAreIgnored) {
  // A new driver counts as not installed until SetInstalled(true), which the Mouse fixture calls
  // and this test leaves out.
  MouseDriver mouse;
  EXPECT_EQ(mouse.Reset(), 0);
  mouse.Press(MouseDriver::Left, 5, 5);
  EXPECT_EQ(mouse.PressCount(MouseDriver::Left), 0);
  EXPECT_EQ(mouse.ButtonState(), 0);
}

TEST_F(Mouse, ResetAnswersButtonsAndForgetsEarlierPresses) {
  mouse.Show();
  mouse.Press(MouseDriver::Left, 2, 2);
  EXPECT_EQ(mouse.Reset(), 2);
  EXPECT_FALSE(mouse.Visible());
  EXPECT_EQ(mouse.PressCount(MouseDriver::Left), 0);
  int x = -1, y = -1;
  mouse.GetPos(x, y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 100);
}

TEST_F(Mouse, PressCountsPerButtonAreClearedByTheQuery) {
  mouse.Press(MouseDriver::Left, 1, 1);
  mouse.Release(MouseDriver::Left, 1, 1);
  mouse.Press(MouseDriver::Left, 1, 1);
  mouse.Press(MouseDriver::Right, 1, 1);
  // Left adds 1 and right adds 2. Asking for press counts leaves this state alone; only the
  // release below takes the 2 away.
  EXPECT_EQ(mouse.ButtonState(), 3);  // left and right held now
  EXPECT_EQ(mouse.PressCount(MouseDriver::Left), 2);
  EXPECT_EQ(mouse.PressCount(MouseDriver::Left), 0);
  EXPECT_EQ(mouse.PressCount(MouseDriver::Right), 1);
  mouse.Release(MouseDriver::Right, 1, 1);
  EXPECT_EQ(mouse.ButtonState(), 1);
}

TEST_F(Mouse, PositionsArePixelsEightPerCellWithinTheLimits) {
  struct {
    int row, col;
    // x is (col - 1) * 8 and y is (row - 1) * 8, so row 3, column 10 gives 72 and 16.
    int x, y;
  } const kFullScreen[] = {{1, 1, 0, 0}, {3, 10, 72, 16}, {25, 80, 632, 192}};
  for (const auto& c : kFullScreen) {
    mouse.MotionAt(c.row, c.col);
    int x = -1, y = -1;
    mouse.GetPos(x, y);
    EXPECT_EQ(x, c.x) << c.row << "," << c.col;
    EXPECT_EQ(y, c.y) << c.row << "," << c.col;
  }

  // Each axis is put in order, giving x 80 to 160 and y 16 to 64. The pointer still stands at 632,
  // 192 from the last case above.
  mouse.SetLimits(160, 64, 80, 16);  // bounds given the wrong way round
  int x = -1, y = -1;
  mouse.GetPos(x, y);  // the pointer was outside: brought to the nearest corner
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 64);
  mouse.MotionAt(1, 1);
  mouse.GetPos(x, y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 16);
  mouse.SetPos(1000, 1000);
  mouse.GetPos(x, y);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 64);
}

TEST_F(Mouse, EveryQueryFetchesWaitingEventsFirst) {
  int pumps = 0;
  mouse.pump = [&] {
    // Only the first pump presses, so PressCount can answer 1 only if it pumps before it reads the
    // count.
    if (++pumps == 1) mouse.Press(MouseDriver::Right, 4, 4);
  };
  EXPECT_EQ(mouse.PressCount(MouseDriver::Right), 1);
  EXPECT_EQ(mouse.ButtonState(), 2);
  int x = 0, y = 0;
  mouse.GetPos(x, y);
  EXPECT_EQ(pumps, 3);
}

}  // namespace
