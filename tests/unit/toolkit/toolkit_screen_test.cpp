// The text screen, windows, status line, message window, console print layer,
// mouse layer, keyboard-or-button polls and sounds, on the simulated machine.
#include <gtest/gtest.h>

#include "support/toolkit_fixture.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {

// Also the base of the text window tests further down, so a change to these helpers reaches them
// too.
class ScreenTest : public ToolkitTest {
 protected:
  // Fills the screen with '.' in attribute 0x4E so that untouched cells show.
  void Fill() {
    ScreenImage img;
    // A cell keeps its attribute in the high byte and its character in the low one, so this is
    // 0x4E2E.
    img.fill(static_cast<uint16_t>(0x4E00 | '.'));
    sim.Video().SetAll(img);
  }
  void MouseOn() {
    // The driver has to be there before MouseInit looks for it.
    sim.SetMouse(true);
    int present = 0;
    MouseInit(tk(), present);
    ASSERT_EQ(present, 2);
  }
  std::string Chars(int row, int col, int length) { return sim.Text(row, col, length); }
  // Takes the character as a number so that the line-drawing codes above 127 can be written as
  // they stand in the tables.
  static std::string Repeat(int n, int ch) { return std::string(n, static_cast<char>(ch)); }
};

// --- FastPrint, SaveScreen, RestoreScreen ---

TEST_F(ScreenTest, FastPrintWrapsToTheNextRowAndStopsAtTheScreensEnd) {
  Fill();
  // Parks the cursor at a known place, which the end of the test compares to show that FastPrint
  // writes cells without moving it.
  Locate(tk(), 5, 5);
  FastPrint(tk(), "ABCD", 1, 79, 0x1F);
  EXPECT_EQ(Chars(1, 79, 2), "AB");
  EXPECT_EQ(Chars(2, 1, 3), "CD.");
  EXPECT_EQ(sim.Attr(2, 2), 0x1F);
  EXPECT_EQ(sim.Attr(2, 3), 0x4E);

  FastPrint(tk(), "XYZ", 25, 79, 0x70);  // the Z would fall off the screen
  EXPECT_EQ(Chars(25, 79, 2), "XY");
  // The lost Z must not turn up at the top left corner either.
  EXPECT_EQ(Chars(1, 1, 1), ".");

  // An empty text must leave the attribute of its start cell alone as well as the character.
  FastPrint(tk(), "", 10, 10, 0x70);
  EXPECT_EQ(sim.Attr(10, 10), 0x4E);
  EXPECT_EQ(sim.Video().GetCursor().row, 5);  // the cursor is not touched
  EXPECT_EQ(sim.Video().GetCursor().col, 5);
}

TEST_F(ScreenTest, RestoreScreenBringsBackWhatWasSaved) {
  Fill();
  FastPrint(tk(), "saved", 7, 3, 0x2A);
  ScreenImage img{};
  SaveScreen(tk(), 1, img);
  // Wipes the screen between saving and restoring, so the old contents can only come back from the
  // image.
  ClearScreen(tk());
  EXPECT_EQ(Chars(7, 3, 5), "     ");
  RestoreScreen(tk(), 1, img);
  EXPECT_EQ(Chars(7, 3, 5), "saved");
  EXPECT_EQ(sim.Attr(7, 3), 0x2A);
  EXPECT_EQ(sim.Attr(1, 1), 0x4E);
}

// --- MAKEWIND ---

TEST_F(ScreenTest, WindowFrameAndTitlePlacement) {
  Fill();
  // These three are passed as variables because MAKEWIND writes back what it really used: the
  // style it accepted, a cleared explode flag, and a shadow switched off when there is no room for
  // it.
  int style = 1, explode = 0, shadow = 0;
  // The bounds are those of the interior, given as top, left, bottom, right. The frame lies one
  // cell outside, here on rows 9 to 13 and columns 19 to 41.
  MAKEWIND(tk(), 10, 20, 12, 40, style, 15, 1, explode, shadow, "Hello");
  std::string top = Chars(9, 19, 23);
  // Of the 21 cells between the corners the bracketed title takes 7. The other 14 are split into 6
  // and 8, so the title stands half a step left of an even split, from column 26.
  EXPECT_EQ(top, Repeat(1, 218) + Repeat(6, 196) + "[Hello]" + Repeat(8, 196) + Repeat(1, 191));
  EXPECT_EQ(Chars(9, 26, 7), "[Hello]");
  for (int r = 10; r <= 12; ++r)
    EXPECT_EQ(Chars(r, 19, 23), Repeat(1, 179) + std::string(21, ' ') + Repeat(1, 179)) << r;
  EXPECT_EQ(Chars(13, 19, 23), Repeat(1, 192) + Repeat(21, 196) + Repeat(1, 217));
  for (int r = 9; r <= 13; ++r)
    for (int c = 19; c <= 41; ++c) ASSERT_EQ(sim.Attr(r, c), 0x1F) << r << "," << c;
  // Nothing outside the frame is touched.
  EXPECT_EQ(Chars(9, 18, 1), ".");
  EXPECT_EQ(Chars(9, 42, 1), ".");
  EXPECT_EQ(Chars(8, 19, 1), ".");
  EXPECT_EQ(Chars(14, 19, 1), ".");
  EXPECT_EQ(style, 1);

  // 19 characters do not fit a line of 23 (at most 23 - 5).
  MAKEWIND(tk(), 10, 20, 12, 40, style, 15, 1, explode, shadow, std::string(19, 'T'));
  // A title that is too long is left out altogether, not shortened, and the top line is drawn
  // through.
  EXPECT_EQ(Chars(9, 19, 23), Repeat(1, 218) + Repeat(21, 196) + Repeat(1, 191));
  MAKEWIND(tk(), 10, 20, 12, 40, style, 15, 1, explode, shadow, std::string(18, 'T'));
  // The longest title allowed takes 18 + 2 = 20 cells, columns 20 to 39, and leaves a single piece
  // of line before the corner.
  EXPECT_EQ(Chars(9, 20, 20), "[" + std::string(18, 'T') + "]");
}

// Style 1 is single lines and 2 double. Style 3 has double sides with single top and bottom, and 4
// the reverse. Style 0 draws a frame of blanks, and a number outside 0 to 4 is treated as 0 and
// reported back as 0.
TEST_F(ScreenTest, FrameStyles) {
  struct Case {
    int style, expectStyle;
    int tl, h, tr, v, bl, br;
  } cases[] = {
      {0, 0, ' ', ' ', ' ', ' ', ' ', ' '},       {1, 1, 218, 196, 191, 179, 192, 217},
      {2, 2, 201, 205, 187, 186, 200, 188},       {3, 3, 214, 196, 183, 186, 211, 189},
      {4, 4, 213, 205, 184, 179, 212, 190},       {7, 0, ' ', ' ', ' ', ' ', ' ', ' '},
      {-1, 0, ' ', ' ', ' ', ' ', ' ', ' '},
  };
  for (const Case& c : cases) {
    Fill();
    int style = c.style, explode = 0, shadow = 0;
    // Background 9 loses its high bit and becomes 1, which with foreground 14 gives 0x1E.
    // Unmasked, that bit would land in the blink bit of the attribute.
    MAKEWIND(tk(), 5, 5, 6, 8, style, 14, 9, explode, shadow, "");
    EXPECT_EQ(style, c.expectStyle) << c.style;
    EXPECT_EQ(Chars(4, 4, 6), Repeat(1, c.tl) + Repeat(4, c.h) + Repeat(1, c.tr)) << c.style;
    EXPECT_EQ(Chars(5, 4, 6), Repeat(1, c.v) + "    " + Repeat(1, c.v)) << c.style;
    EXPECT_EQ(Chars(7, 4, 6), Repeat(1, c.bl) + Repeat(4, c.h) + Repeat(1, c.br)) << c.style;
    EXPECT_EQ(sim.Attr(5, 4), 0x1E) << "the background is masked to 0-7";
  }
}

// Each window is drawn twice on the same background, first plainly and then growing. The sizes
// include a single cell and nearly the whole screen, where the steps of the growth have the least
// and the most room.
TEST_F(ScreenTest, ExplodingWindowEndsLikeAPlainOneAndClearsTheFlag) {
  struct Case {
    int top, left, bottom, right;
  } cases[] = {{10, 20, 12, 40}, {13, 30, 13, 32}, {8, 8, 8, 8}, {3, 2, 22, 79}};
  for (const Case& c : cases) {
    Fill();
    int style = 2, explode = 0, shadow = 0;
    MAKEWIND(tk(), c.top, c.left, c.bottom, c.right, style, 15, 1, explode, shadow, "Ti");
    ScreenImage plain{};
    SaveScreen(tk(), 1, plain);

    Fill();
    // Any value but 0 asks for the growth; the test after this one uses 1.
    explode = -1;
    MAKEWIND(tk(), c.top, c.left, c.bottom, c.right, style, 15, 1, explode, shadow, "Ti");
    EXPECT_EQ(explode, 0);
    // Compares characters and attributes of the whole screen, so a cell spoilt outside the frame
    // by a stage of the growth would show as well.
    EXPECT_TRUE(sim.Video().All() == plain) << c.top << "," << c.left << "\n" << sim.ScreenDump();
  }
}

// The bottom lies above the top and the right edge left of the left one. The point is that the
// call returns at all, since a loop growing towards such bounds might never meet them.
TEST_F(ScreenTest, ExplodingWindowWithBoundsTheWrongWayRoundEnds) {
  int style = 1, explode = 1, shadow = 0;
  MAKEWIND(tk(), 12, 20, 10, 18, style, 15, 1, explode, shadow, "");
  EXPECT_EQ(explode, 0);
}

TEST_F(ScreenTest, ShadowFallsLeftOfAndBelowTheFrame) {
  Fill();
  // Puts letters where the lower edge of the shadow will fall, to show that it changes attributes
  // and not characters.
  FastPrint(tk(), "abcdefghij", 10, 5, 0x4E);
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(tk(), 5, 10, 8, 30, style, 15, 1, explode, shadow, "");
  EXPECT_EQ(shadow, 1);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // With the interior starting at column 10 the frame begins at 9, and the shadow takes the
      // two columns before it, 7 and 8, from one row below the frame's top. Along row 10 it runs
      // on to column 30, one short of the frame's right edge.
      bool shadowed = r >= 5 && r <= 10 && (c == 7 || c == 8 || (r == 10 && c <= 30 && c >= 7));
      bool frame = r >= 4 && r <= 9 && c >= 9 && c <= 31;
      if (shadowed) {
        ASSERT_EQ(sim.Attr(r, c), 0x07) << r << "," << c;
      } else if (!frame) {
        ASSERT_EQ(sim.Attr(r, c), 0x4E) << r << "," << c;
      }
    }
  EXPECT_EQ(Chars(10, 5, 10), "abcdefghij");  // the characters stay
  EXPECT_EQ(Chars(5, 7, 2), "..");

  Fill();
  // The shadow of a window starting at column 3 would need columns 0 and 1. Since column 0 does
  // not exist the whole shadow is dropped, its lower row included, and the flag is set to 0.
  MAKEWIND(tk(), 5, 3, 8, 30, style, 15, 1, explode, shadow, "");
  EXPECT_EQ(shadow, 0);
  EXPECT_EQ(sim.Attr(10, 3), 0x4E);
  EXPECT_EQ(sim.Attr(6, 1), 0x4E);
}

TEST_F(ScreenTest, ShadowBelowTheLastRowIsNotDrawn) {
  Fill();
  int style = 1, explode = 0, shadow = 1;
  // The frame's last row is 25, so the lower part of the shadow would fall on row 26. The part
  // beside the frame is still drawn, down to row 25.
  MAKEWIND(tk(), 20, 10, 24, 30, style, 15, 1, explode, shadow, "");
  EXPECT_EQ(sim.Attr(25, 7), 0x07);
  EXPECT_EQ(sim.Attr(1, 7), 0x4E);  // no wrap to the top of the screen
  EXPECT_EQ(sim.Attr(1, 20), 0x4E);
}

// --- title block, NewScreen, status line ---

TEST_F(ScreenTest, TitleBlock) {
  struct Case {
    int length, firstCol;
  } cases[] = {{40, 21}, {38, 23}, {80, 1}, {0, 0}};
  for (const Case& c : cases) {
    Fill();
    std::string t(c.length, 'X');
    TITLE(tk(), t);
    std::string row3 = sim.RowText(3);
    // Positions in a string count from 0 and columns from 1, hence the difference of one.
    EXPECT_EQ(row3.find('X'), c.length ? size_t(c.firstCol - 1) : std::string::npos) << c.length;
    // For the empty title the search finds nothing and returns npos, the largest size_t, so adding
    // 1 wraps round to the expected 0.
    EXPECT_EQ(row3.find_last_not_of(' ') + 1, c.length ? size_t(c.firstCol + c.length - 1) : 0) << c.length;
    EXPECT_EQ(sim.RowText(1), Repeat(80, 220));
    EXPECT_EQ(sim.RowText(2), std::string(80, ' '));
    EXPECT_EQ(sim.RowText(4), std::string(80, ' '));
    EXPECT_EQ(sim.RowText(5), Repeat(80, 223));
    EXPECT_EQ(sim.RowText(6), Repeat(80, 205));
    for (int col : {1, 40, 80}) {
      for (int r = 1; r <= 5; ++r) EXPECT_EQ(sim.Attr(r, col), 0x70);
      EXPECT_EQ(sim.Attr(6, col), 0x01);
    }
    // The block is six rows high and must leave the seventh alone.
    EXPECT_EQ(sim.RowText(7), std::string(80, '.'));
    // The print colours stay changed after TITLE, so a caller that prints next has to set its own
    // or accept 7 on 1.
    EXPECT_EQ(tk().console.fore, 7);
    EXPECT_EQ(tk().console.back, 1);
  }
}

TEST_F(ScreenTest, NewScreenShowsVersionAndDate) {
  struct Case {
    int16_t useMono;
    int clearAttr;
  } cases[] = {{0, 0x33}, {1, 0x00}};
  for (const Case& c : cases) {
    // Settings stay as the previous case left them, so each case states the one it depends on.
    settings().UseMono = c.useMono;
    sim.clock.Set(5, 9, 1991, 10, 0, 0);
    Fill();
    NewScreen(tk());
    // 40 characters with the four-character version: columns 21-60.
    EXPECT_EQ(Chars(3, 21, 40), "TELOX POPUP TELEPHONE DIALER   Ver. 6.6a");
    EXPECT_EQ(Chars(3, 3, 12), "May. 9, 1991");
    EXPECT_EQ(sim.Attr(3, 3), 0x70);
    EXPECT_FALSE(sim.Video().GetCursor().visible);
    EXPECT_EQ(sim.RowText(12), std::string(80, ' '));
    EXPECT_EQ(sim.Attr(12, 40), c.clearAttr);
    // NewScreen leaves the console ready for the window that follows, in the colours from the
    // settings rather than those of the title block.
    EXPECT_EQ(tk().console.fore, settings().Colours.WindowFore);
    EXPECT_EQ(tk().console.back, settings().Colours.ScreenBack);
  }
}

TEST_F(ScreenTest, StatusLineColumnsAndColours) {
  // The plain black colours apply when UseMono is set and also when the display has no colour, so
  // either setting alone is enough.
  struct Case {
    int16_t useMono, colourDisplay;
    int blankAttr, markAttr, textAttr;
  } cases[] = {
      {0, -1, 0x11, 0x9F, 0x1F},
      {1, -1, 0x00, 0x8F, 0x0F},
      {0, 0, 0x00, 0x8F, 0x0F},
  };
  for (const Case& c : cases) {
    settings().UseMono = c.useMono;
    settings().ColourDisplay = c.colourDisplay;
    Fill();
    StatusLine(tk(), "abc");
    std::string row = sim.RowText(25);
    // The text is centred together with its surroundings: 34 blanks, a mark in column 35, two
    // blanks, the text from 38 to 40, two blanks, a mark in 43 and 37 blanks make 80.
    EXPECT_EQ(row, std::string(34, ' ') + Repeat(1, 15) + "  abc  " + Repeat(1, 15) + std::string(37, ' '));
    EXPECT_EQ(sim.Attr(25, 1), c.blankAttr);
    // 0x9F is the text's 0x1F with the blink bit 0x80 added, so the marks blink and the text does
    // not.
    EXPECT_EQ(sim.Attr(25, 35), c.markAttr);
    EXPECT_EQ(sim.Attr(25, 43), c.markAttr);
    EXPECT_EQ(sim.Attr(25, 38), c.textAttr);
    EXPECT_EQ(sim.Attr(25, 42), c.textAttr);
    EXPECT_EQ(sim.Attr(25, 80), c.blankAttr);
    EXPECT_EQ(sim.RowText(24), std::string(80, '.'));

    // An empty text clears the line and draws no marks.
    StatusLine(tk(), "");
    EXPECT_EQ(sim.RowText(25), std::string(80, ' '));
    EXPECT_EQ(sim.Attr(25, 35), c.blankAttr);
  }
}

TEST_F(ScreenTest, StatusLineTakesTextsUpTo71Characters) {
  StatusLine(tk(), std::string(71, 'x'));
  // At full length the line takes 1 + 2 + 71 + 2 + 1 = 77 cells and starts in column 1, which
  // leaves three blanks at the end.
  EXPECT_EQ(sim.RowText(25), Repeat(1, 15) + "  " + std::string(71, 'x') + "  " + Repeat(1, 15) + "   ");
  StatusLine(tk(), std::string(75, 'y'));  // cut, never off the screen
  EXPECT_EQ(sim.RowText(25), Repeat(1, 15) + "  " + std::string(71, 'y') + "  " + Repeat(1, 15) + "   ");
}

// --- MessageBox ---

TEST_F(ScreenTest, MessageBoxWithoutTimeWaitsForARightClick) {
  MouseOn();
  // The box adds a blank on each side, so 31 characters make an interior of 33 columns.
  const std::string text(31, 'm');
  bool checked = false;
  // Runs while the box is waiting, which is the moment its frame and the prompt have to be on the
  // screen. The click at its end lets MessageBox return.
  sim.Then([&](SimMachine& m) {
    // Interior row 13, columns 25-57; the frame on rows 12 and 14.
    EXPECT_EQ(m.Text(12, 24, 1), Repeat(1, 218));
    EXPECT_EQ(m.Text(12, 58, 1), Repeat(1, 191));
    EXPECT_EQ(m.Text(14, 24, 1), Repeat(1, 192));
    EXPECT_EQ(m.Text(13, 24, 35), Repeat(1, 179) + " " + text + " " + Repeat(1, 179));
    // 140 is 0x8C, which already holds the blink bit, and background 1 adds 0x10.
    EXPECT_EQ(m.Attr(12, 24), 0x9C);  // MessageFore (140) on WindowBack
    EXPECT_EQ(m.Attr(13, 26), 0x1F);  // WindowFore on WindowBack
    EXPECT_NE(m.RowText(25).find("Press any key to continue"), std::string::npos);
    checked = true;
    m.Click(13, 40, MouseDriver::Right);
  });
  MessageBox(tk(), text, 0);
  // Without this the test would pass even if the step with all its checks had never run.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(sim.ScriptDone());
  EXPECT_EQ(sim.speaker.notes.size(), 3u);  // the alert tones
}

TEST_F(ScreenTest, MessageBoxWithTimeWaitsThatLong) {
  sim.clock.Set(5, 19, 1991, 10, 0, 0);
  sim.ThenPass(10);
  MessageBox(tk(), "Saved", 2);
  double t = sim.clock.TimeOfDay() - 36000;
  // The wait may not be short, while the 0.3 seconds above it leave room for the rest of the call.
  EXPECT_GE(t, 2.0);
  EXPECT_LT(t, 2.3);
  EXPECT_EQ(sim.Text(13, 39, 5), "Saved");
  // The prompt belongs to the wait for a key, so a timed message must not show it.
  EXPECT_EQ(sim.RowText(25).find("Press"), std::string::npos);
}

// --- SETQUAD ---

TEST_F(ScreenTest, SetQuadPlacesPopUps) {
  // Row and column are the centre of the pop-up. Small ones rest at row 7 or 18 and column 20 or
  // 60, and larger ones are moved inwards to fit: in quadrant 2 a width of 50 pulls the column
  // from 60 to 54, and a height of 16 moves the row from 7 to 9. An unknown quadrant becomes 0,
  // the middle of the screen, with status -2.
  struct Case {
    int quadrant, width, height;
    int row, col, quadrantAfter, status;
  } cases[] = {
      {0, 70, 24, 12, 40, 0, 0},  {1, 50, 10, 7, 25, 1, 0},  {1, 10, 4, 7, 20, 1, 0},
      {2, 50, 16, 9, 54, 2, 0},   {2, 10, 4, 7, 60, 2, 0},   {3, 30, 14, 16, 60, 3, 0},
      {3, 40, 10, 18, 59, 3, 0},  {4, 50, 14, 16, 25, 4, 0}, {4, 10, 10, 18, 20, 4, 0},
      {7, 10, 10, 12, 40, 0, -2}, {-1, 10, 10, 12, 40, 0, -2},
  };
  for (const Case& c : cases) {
    int quadrant = c.quadrant, row = 0, col = 0;
    int status = SETQUAD(tk(), quadrant, row, col, c.width, c.height);
    EXPECT_EQ(row, c.row) << c.quadrant << " " << c.width << "x" << c.height;
    EXPECT_EQ(col, c.col) << c.quadrant << " " << c.width << "x" << c.height;
    EXPECT_EQ(quadrant, c.quadrantAfter) << c.quadrant;
    EXPECT_EQ(status, c.status) << c.quadrant;
  }
}

// --- the console print layer ---

TEST_F(ScreenTest, ConsolePrinting) {
  Fill();
  SetPrintColours(tk(), 16 + 14, 1);  // yellow blinking on blue
  // Foreground 30 is 16 + 14: the 16 asks for blinking and becomes 0x80, the 14 stays as the low
  // digit, and background 1 gives 0x10.
  EXPECT_EQ(PrintAttribute(tk()), 0x9E);
  Locate(tk(), 4, 79);
  Print(tk(), "abc");
  EXPECT_EQ(Chars(4, 79, 2), "ab");
  EXPECT_EQ(Chars(5, 1, 1), "c");
  EXPECT_EQ(sim.Attr(5, 1), 0x9E);
  EXPECT_EQ(sim.Video().GetCursor().row, 5);
  EXPECT_EQ(sim.Video().GetCursor().col, 2);

  Locate(tk(), 25, 78);
  Print(tk(), "wxyz");  // stops at the end of the screen
  EXPECT_EQ(Chars(25, 78, 3), "wxy");
  EXPECT_EQ(Chars(1, 1, 1), ".");
  EXPECT_EQ(sim.Video().GetCursor().row, 25);
  // After the last cell the cursor stays on it. The console layer neither scrolls nor goes back to
  // the top here.
  EXPECT_EQ(sim.Video().GetCursor().col, 80);

  SetPrintColours(tk(), 0, 7);
  // The last argument is the field's width: two letters and four blanks, all in the print colours,
  // cover columns 9 to 14 or 10 to 15 according to the start column, here 10.
  PrintAt(tk(), "hi", 8, 10, 6);
  EXPECT_EQ(Chars(8, 9, 8), ".hi    .");
  EXPECT_EQ(sim.Attr(8, 15), 0x70);
  BlankField(tk(), 9, 3, 4);
  EXPECT_EQ(Chars(9, 2, 6), ".    .");
  // The cursor returns to the field's first column, ready for input there.
  EXPECT_EQ(sim.Video().GetCursor().col, 3);

  PrintCentred(tk(), "abcde", 11);  // column 40 - 5 \ 2
  EXPECT_EQ(Chars(11, 38, 5), "abcde");
}

// Ties go to the even neighbour, so 8.5 gives 8 while 21.5 gives 22. Rounding halves away from
// zero would give 9 for the first and shift positions computed from it.
TEST_F(ScreenTest, RoundHalfEven) {
  struct Case {
    double x;
    int r;
  } cases[] = {{8.5, 8}, {21.5, 22}, {0.5, 0}, {1.5, 2}, {2.4, 2}, {2.6, 3}, {-0.5, 0}, {-1.5, -2}, {7, 7}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

// --- mouse layer and polls ---

TEST_F(ScreenTest, WithoutAMouseTheLayerIsSilentAndPollsUseTheKeyboard) {
  sim.SetMouse(false);
  // Starts at a wrong value so that the 0 has to come from MouseInit.
  int present = 5;
  MouseInit(tk(), present);
  EXPECT_EQ(present, 0);
  EXPECT_EQ(tk().mousePresent, 0);
  // A click on the machine must stay unseen by the layer as long as there is no driver.
  sim.Click(3, 3, MouseDriver::Right);
  int left = 0, right = 0, x = 0, y = 0, buttons = 0;
  MousePressCounts(tk(), left, right);
  MouseButtonsDown(tk(), left, right);
  MouseGetState(tk(), buttons, x, y);
  EXPECT_EQ(left + right + x + y + buttons, 0);

  int16_t code = -1;
  PollKeyOrClick(tk(), code);
  EXPECT_EQ(code, 0);
  sim.Type("q");
  PollKeyOrClick(tk(), code);
  EXPECT_EQ(code, 'q');
  sim.ThenType("z");
  WaitKeyOrClick(tk(), code);
  EXPECT_EQ(code, 'z');
}

TEST_F(ScreenTest, MouseLayerMapsOntoTheDriver) {
  MouseOn();
  sim.Hover(3, 11);
  int x = 0, y = 0, buttons = -1;
  MouseGetState(tk(), buttons, x, y);
  EXPECT_EQ(buttons, 0);
  // The driver counts in pixels, eight to a cell from 0: column 11 gives (11 - 1) * 8 = 80 and row
  // 3 gives (3 - 1) * 8 = 16.
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 16);
  MouseSetPos(tk(), 0, 0);
  MouseGetPos(tk(), x, y);
  EXPECT_EQ(x + y, 0);
  // Pressed and not let go, so the button is both held, reported as -1, and counted as one press.
  sim.Mouse().Press(MouseDriver::Right, 1, 1);
  int left = 7, right = 7;
  MouseButtonsDown(tk(), left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, -1);
  MousePressCounts(tk(), left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
  MousePressCounts(tk(), left, right);
  EXPECT_EQ(right, 0);  // the query restarts the counts
}

// A right press gives 27 and wins over a left one, which gives 13, and either wins over a key. A
// key is still taken from the queue when a button decides, and an arrow is taken but reported as
// 0. Only one key is read at a time, so the b stays.
TEST_F(ScreenTest, PollKeyOrClick) {
  struct Case {
    const char* name;
    std::vector<int16_t> keys;
    bool leftPress, rightPress;
    int16_t code;
    size_t keysLeft;
  } cases[] = {
      {"nothing", {}, false, false, 0, 0},
      {"arrow consumed", {-72}, false, false, 0, 0},
      {"letter", {'a', 'b'}, false, false, 'a', 1},
      {"left", {}, true, false, 13, 0},
      {"right", {}, false, true, 27, 0},
      {"both", {}, true, true, 27, 0},
      {"button over key", {'a'}, true, false, 13, 0},
  };
  MouseOn();
  for (const Case& c : cases) {
    sim.keyboard.queue.clear();
    for (int16_t k : c.keys) sim.Key(k);
    if (c.leftPress) sim.Click(5, 5, MouseDriver::Left);
    if (c.rightPress) sim.Click(5, 5, MouseDriver::Right);
    int16_t code = -1;
    PollKeyOrClick(tk(), code);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(sim.keyboard.queue.size(), c.keysLeft) << c.name;
  }
  EXPECT_EQ(sim.idleCalls, 0);  // a poll never waits
}

// Unlike the poll, the wait returns arrow keys as they are and gives -68 for the right button
// instead of 27.
TEST_F(ScreenTest, WaitKeyOrClick) {
  struct Case {
    const char* name;
    int16_t key;  // 0: none
    bool leftPress, rightPress;
    int16_t code;
  } cases[] = {
      {"right", 0, false, true, -68}, {"left", 0, true, false, 13},  {"up", -72, false, false, -72},
      {"a", 'a', false, false, 97},   {"both", 0, true, true, -68},  {"left over key", 'a', true, false, 13},
  };
  MouseOn();
  for (const Case& c : cases) {
    // The input comes while the call is already waiting. Holding the case by reference is fine
    // because the step runs before this round of the loop ends, as ScriptDone confirms.
    sim.Then([&c](SimMachine& m) {
      if (c.key) m.Key(c.key);
      if (c.leftPress) m.Click(5, 5, MouseDriver::Left);
      if (c.rightPress) m.Click(5, 5, MouseDriver::Right);
    });
    int16_t code = 0;
    WaitKeyOrClick(tk(), code);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_TRUE(sim.ScriptDone()) << c.name;
  }
}

TEST_F(ScreenTest, WaitKeyOrClickReturnsOnlyAfterTheButtonIsReleased) {
  MouseOn();
  MouseDriver& mouse = sim.Mouse();
  bool pressed = false;
  sim.Then([&](SimMachine&) {
    mouse.Press(MouseDriver::Left, 4, 4);
    pressed = true;
  });
  sim.ThenPass(5);
  // The button is let go on the 30th look at the driver after the press.
  int looks = 0;
  // Called when the driver is looked at. Looks before the press are not counted, because the left
  // side of the && stops the increment.
  mouse.pump = [&] {
    if (pressed && ++looks == 30) mouse.Release(MouseDriver::Left, 4, 4);
  };
  int16_t code = 0;
  WaitKeyOrClick(tk(), code);
  // The function refers to this test's local variables, so it has to be taken off the driver
  // before they go, and before the query below looks at the driver again.
  mouse.pump = nullptr;
  EXPECT_EQ(code, 13);
  EXPECT_GE(looks, 30);
  int held = -1, right = -1;
  MouseButtonsDown(tk(), held, right);
  EXPECT_EQ(held, 0);
}

// --- sounds ---

TEST_F(ScreenTest, SoundsFollowTheSoundSetting) {
  struct Case {
    void (*sound)(Toolkit&);
    int16_t soundOn;
    std::vector<std::pair<double, double>> notes;  // frequency, ticks or seconds
  } cases[] = {
      {AlertTones, 1, {{1000, 1 / 18.2}, {1500, 2 / 18.2}, {500, 1 / 18.2}}},
      {AlertTones, 0, {}},
      {ErrorTones, 0, {{1000, 1 / 18.2}, {1500, 2 / 18.2}, {500, 1 / 18.2}}},
      {ToneHigh, 1, {{1760, 0.01875}}},
      {ToneHigh, 0, {}},
      {ToneLow, 1, {{440, 0.01875}}},
      {ToneLow, 0, {}},
  };
  for (const Case& c : cases) {
    settings().SoundOn = c.soundOn;
    sim.speaker.notes.clear();
    c.sound(tk());
    // Stops the test on a wrong count, since the loop below would otherwise read past the end of
    // the recorded notes.
    ASSERT_EQ(sim.speaker.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_DOUBLE_EQ(sim.speaker.notes[i].frequency, c.notes[i].first);
      EXPECT_NEAR(sim.speaker.notes[i].seconds, c.notes[i].second, 1e-9);
    }
  }
}

}  // namespace

// --- the text window ---

namespace {

class TextWindowTest : public ScreenTest {};

// Rows 5 to 7 scroll; the rows around them stay as they were; a line longer
// than the screen is wide goes on at the next row; ending a line on the last
// row scrolls, and the new last row is blank in the print colours.
TEST_F(TextWindowTest, LinesScrollWithinTheWindowOnly) {
  Fill();
  SetPrintColours(tk(), 15, 1);
  SetTextWindow(tk(), 5, 7);
  // Also brings the cursor to the window's first row, where the next line printed appears.
  ClearTextWindow(tk());
  EXPECT_EQ(Chars(4, 1, 3), "...");
  EXPECT_EQ(Chars(8, 1, 3), "...");
  EXPECT_EQ(sim.Attr(5, 1), 0x1F);
  PrintLine(tk(), "one");
  PrintLine(tk(), "two");
  EXPECT_EQ(Chars(5, 1, 4), "one ");
  EXPECT_EQ(Chars(6, 1, 4), "two ");
  // Two rows, the second after a scroll; the line's end scrolls again.
  PrintLine(tk(), std::string(80, 'x') + "yz");
  // The x's fill row 7, the yz forces a scroll, and the end of the line forces another. Both
  // earlier lines are pushed out, leaving the x's on row 5, yz on 6 and row 7 blank.
  EXPECT_EQ(Chars(5, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(Chars(6, 1, 3), "yz ");
  PrintLine(tk(), "last");
  EXPECT_EQ(Chars(5, 1, 3), "yz ");
  EXPECT_EQ(Chars(6, 1, 5), "last ");
  EXPECT_EQ(Chars(4, 1, 3), "...");
  EXPECT_EQ(Chars(8, 1, 3), "...");
  // A finished line always leaves the cursor at the start of a free row, here the last one, so the
  // next text does not have to scroll first.
  EXPECT_EQ(sim.Video().GetCursor().row, 7);
  EXPECT_EQ(sim.Video().GetCursor().col, 1);
  EXPECT_EQ(sim.RowText(7), std::string(80, ' '));
  EXPECT_EQ(sim.Attr(7, 80), 0x1F);
}

TEST_F(TextWindowTest, ImpossibleBoundsGiveTheWholeScreen) {
  // The bounds fail in three ways: a top above the first row, a bottom below row 25, and a top
  // below the bottom. Both are replaced even if only one is wrong, so 5 to 26 becomes 1 to 25 and
  // not 5 to 25.
  const struct {
    int top, bottom;
  } cases[] = {{0, 24}, {5, 26}, {9, 8}};
  for (const auto& c : cases) {
    SetTextWindow(tk(), c.top, c.bottom);
    EXPECT_EQ(tk().console.windowTop, 1) << c.top << " " << c.bottom;
    EXPECT_EQ(tk().console.windowBottom, 25) << c.top << " " << c.bottom;
  }
}

}  // namespace
