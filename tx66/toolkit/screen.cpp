// The text screen and everything drawn straight into video memory (windows, the
// title block, the status line, the message window), the cursor-based console
// print layer, the mouse layer, the keyboard-or-button polls and the alert sounds.
#include "tx66/toolkit/screen.h"

#include <algorithm>
#include <cmath>

#include "platform/keys.h"
#include "tx66/toolkit/text.h"

namespace {

constexpr int kCols = VideoMemory::Cols;
constexpr int kCells = VideoMemory::Cells;
constexpr double kTick = 1.0 / Clock::TicksPerSecond;

// Cell offset of (row, col) in video memory, counted from 0.
int Offset(int row, int col) { return (row - 1) * kCols + (col - 1); }

uint16_t MakeCell(unsigned char ch, int attribute) {
  return static_cast<uint16_t>(((attribute & 0xFF) << 8) | ch);
}

// Writes the text in one attribute from a linear cell offset on, stopping at the
// end of the screen; answers the offset after the last cell written.
int WriteCells(VideoMemory& v, int offset, const std::string& text, int attribute) {
  for (unsigned char ch : text) {
    if (offset >= kCells) break;
    if (offset >= 0) v.SetCell(offset / kCols + 1, offset % kCols + 1, MakeCell(ch, attribute));
    ++offset;
  }
  return offset;
}

// Rewrites the attribute of one cell and keeps its character.
void Recolour(VideoMemory& v, int row, int col, int attribute) {
  if (row < 1 || row > VideoMemory::Rows || col < 1 || col > kCols) return;
  v.SetCell(row, col, MakeCell(v.Char(row, col), attribute));
}

// The frame characters of MAKEWIND by style: top-left, horizontal, top-right,
// vertical, bottom-left, bottom-right (code page 437).
struct FrameChars {
  unsigned char tl, h, tr, v, bl, br;
};
constexpr FrameChars kFrames[5] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {218, 196, 191, 179, 192, 217},
    {201, 205, 187, 186, 200, 188},
    {214, 196, 183, 186, 211, 189},
    {213, 205, 184, 179, 212, 190},
};

// One drawing of a MAKEWIND window at the given interior bounds.
void DrawWindow(Toolkit& tk, int top, int left, int bottom, int right, int style, int attribute,
                const std::string& title) {
  const FrameChars& f = kFrames[style];
  int w = std::max(right - left + 1, 0);
  std::string topLine = std::string(1, f.tl) + std::string(w, f.h) + std::string(1, f.tr);
  std::string middle = std::string(1, f.v) + std::string(w, ' ') + std::string(1, f.v);
  std::string bottomLine = std::string(1, f.bl) + std::string(w, f.h) + std::string(1, f.br);

  int lineLength = w + 2;
  int titleLength = static_cast<int>(title.size());
  if (titleLength > 0 && titleLength <= lineLength - 5) {
    int p = RoundHalfEven(lineLength / 2.0 - (titleLength + 1) / 2.0);
    topLine.replace(p - 1, titleLength + 2, "[" + title + "]");
  }

  FastPrint(tk, topLine, top - 1, left - 1, attribute);
  for (int r = top; r <= bottom; ++r) FastPrint(tk, middle, r, left - 1, attribute);
  FastPrint(tk, bottomLine, bottom + 1, left - 1, attribute);
}

// The shadow attribute: light grey on black.
constexpr int kShadowAttribute = 0x07;

// The print colours of the status line's blank row and text: black, or blue
// with the colour scheme.
int StatusBack(const Toolkit& tk) { return tk.MonochromeScheme() ? 0 : 1; }

}  // namespace

// --- video memory and windows ---

void FastPrint(Toolkit& tk, const std::string& text, int row, int col, int attribute) {
  WriteCells(tk.m.Video(), Offset(row, col), text, attribute);
}

// Copies the whole screen; every mode copies at full speed, as no adapter here
// needs retrace-synchronised access.
void SaveScreen(Toolkit& tk, int /*mode*/, ScreenImage& buffer) { buffer = tk.m.Video().All(); }

void RestoreScreen(Toolkit& tk, int /*mode*/, const ScreenImage& buffer) { tk.m.Video().SetAll(buffer); }

void MAKEWIND(Toolkit& tk, int top, int left, int bottom, int right, int& frameStyle, int fg, int bg,
              int& explode, int& shadow, const std::string& title) {
  int attribute = (bg & 7) * 16 + fg;
  if (frameStyle < 0 || frameStyle > 4) frameStyle = 0;

  if (explode != 0) {
    // The window grows from its centre, three columns and one row a step. Bounds
    // given the wrong way round never reach the requested ones; the growth then
    // stops when a step moves nothing, so that the drawing ends.
    int cl = left + (right - left) / 2;
    int cr = right - (right - left) / 2;
    int ct = top + (bottom - top) / 2;
    int cb = bottom - (bottom - top) / 2;
    bool moved = true;
    do {
      const int before[4] = {cl, cr, ct, cb};
      if (left < cl) cl = std::max(cl - 3, left);
      if (right > cr) cr = std::min(cr + 3, right);
      if (top < ct) ct = ct - 1;
      if (bottom > cb) cb = cb + 1;
      moved = cl != before[0] || cr != before[1] || ct != before[2] || cb != before[3];
      DrawWindow(tk, ct, cl, cb, cr, frameStyle, attribute, title);
    } while (moved && (cl != left || cr != right || ct != top || cb != bottom));
  } else {
    DrawWindow(tk, top, left, bottom, right, frameStyle, attribute, title);
  }

  if (shadow != 0) {
    if (left - 3 < 1 || left - 3 > kCols) {
      shadow = 0;
    } else {
      VideoMemory& v = tk.m.Video();
      for (int r = top; r <= bottom + 2; ++r) {
        Recolour(v, r, left - 3, kShadowAttribute);
        Recolour(v, r, left - 2, kShadowAttribute);
      }
      for (int c = left - 3; c <= right; ++c) Recolour(v, bottom + 2, c, kShadowAttribute);
    }
  }
  explode = 0;
}

void TITLE(Toolkit& tk, const std::string& title) {
  constexpr int kBand = 0x70;  // black on light grey
  constexpr int kRule = 0x01;  // blue on black
  std::string t = title.substr(0, kCols);
  int len = static_cast<int>(t.size());
  int n = std::clamp(RoundHalfEven(40.5 - len / 2.0), 0, kCols - len);
  std::string line = std::string(n, ' ') + t + std::string(kCols - len - n, ' ');

  FastPrint(tk, std::string(kCols, static_cast<char>(220)), 1, 1, kBand);
  FastPrint(tk, std::string(kCols, ' '), 2, 1, kBand);
  FastPrint(tk, line, 3, 1, kBand);
  FastPrint(tk, std::string(kCols, ' '), 4, 1, kBand);
  FastPrint(tk, std::string(kCols, static_cast<char>(223)), 5, 1, kBand);
  FastPrint(tk, std::string(kCols, static_cast<char>(205)), 6, 1, kRule);
  SetPrintColours(tk, 7, 1);
}

void NewScreen(Toolkit& tk) {
  if (tk.MonochromeScheme())
    SetPrintColours(tk, 0, 0);
  else
    SetPrintColours(tk, 3, 3);
  ClearScreen(tk);
  TITLE(tk, "TELOX POPUP TELEPHONE DIALER   Ver. " + *tk.settings.ProgramVersion);
  Locate(tk, 3, 3);
  ShowCursor(tk, false);
  SetPrintColours(tk, 0, 7);
  Print(tk, DateText(tk.m.Time().Date()));
  SetPrintColours(tk, tk.Colours().WindowFore, tk.Colours().ScreenBack);
}

// Texts longer than 71 characters are cut: the marks and blanks around the text
// take 6 of the 80 columns and the line starts at column 1 at the longest.
void WriteStatusLine(Toolkit& tk, const std::string& text) {
  constexpr int kBlinkingWhite = 31;
  const std::string mark(1, static_cast<char>(15));
  int back = StatusBack(tk);
  SetPrintColours(tk, back, back);
  Locate(tk, 25, 1);
  Print(tk, std::string(kCols, ' '));
  if (text.empty()) return;

  std::string t = text.substr(0, 71);
  Locate(tk, 25, RoundHalfEven(36.5 - static_cast<int>(t.size()) / 2.0));
  SetPrintColours(tk, kBlinkingWhite, back);
  Print(tk, mark + "  ");
  SetPrintColours(tk, 15, back);
  Print(tk, t + "  ");
  SetPrintColours(tk, kBlinkingWhite, back);
  Print(tk, mark);
}

void StatusLine(Toolkit& tk, const std::string& text) {
  WriteStatusLine(tk, text);
  ShowNow(tk);
}

void ShowNow(Toolkit& tk) { tk.m.Render(); }

// Texts longer than 76 characters are cut so that the window stays between
// columns 1 and 80.
int SETQUAD(Toolkit& /*tk*/, int& quadrant, int& row, int& col, int width, int height) {
  struct Place {
    int row, col;
  };
  static constexpr Place kCentres[5] = {{12, 40}, {7, 20}, {7, 60}, {18, 60}, {18, 20}};
  if (quadrant < 0 || quadrant > 4) {
    quadrant = 0;
    row = 12;
    col = 40;
    return -2;
  }
  row = kCentres[quadrant].row;
  col = kCentres[quadrant].col;
  if (quadrant == 0) return 0;

  bool leftSide = quadrant == 1 || quadrant == 4;
  bool upperSide = quadrant == 1 || quadrant == 2;
  if (leftSide) {
    if (width / 2 >= col) col = width / 2;
  } else {
    if (width / 2 + col >= 80) col = 79 - width / 2;
  }
  if (upperSide) {
    if (row - height / 2 < 1) row = height / 2 + 1;
  } else {
    if (height / 2 + row > 23) row = 23 - height / 2;
  }
  return 0;
}

// --- the console print layer ---

void SetPrintColours(Toolkit& tk, int fore, int back) {
  tk.console.fore = fore;
  tk.console.back = back;
}

// Background * 16 + foreground; a foreground of 16 + c is colour c blinking
// (attribute bit 7). A background above 7 also sets the blink bit, so that the
// colours taken from a cell (attribute MOD 16 on attribute \ 16) give that
// cell's attribute back.
int PrintAttribute(const Toolkit& tk) {
  int attribute = ((tk.console.back & 15) << 4) | (tk.console.fore & 15);
  if (tk.console.fore & 16) attribute |= 0x80;
  return attribute;
}

void Locate(Toolkit& tk, int row, int col) { tk.m.Video().SetCursorPos(row, col); }

void ShowCursor(Toolkit& tk, bool visible) { tk.m.Video().SetCursorVisible(visible); }

// A text passing column 80 goes on at the next row; writing stops at the end of
// the screen, where the cursor stays.
void Print(Toolkit& tk, const std::string& text) {
  VideoMemory& v = tk.m.Video();
  const VideoMemory::Cursor& cur = v.GetCursor();
  int offset = std::min(WriteCells(v, Offset(cur.row, cur.col), text, PrintAttribute(tk)), kCells - 1);
  v.SetCursorPos(offset / kCols + 1, offset % kCols + 1);
}

void ClearScreen(Toolkit& tk) {
  ScreenImage blank;
  blank.fill(MakeCell(' ', PrintAttribute(tk)));
  tk.m.Video().SetAll(blank);
  Locate(tk, 1, 1);
}

void PrintCentred(Toolkit& tk, const std::string& text, int row) {
  Locate(tk, row, 40 - static_cast<int>(text.size()) / 2);
  Print(tk, text);
}

void BlankField(Toolkit& tk, int row, int col, int width) {
  Locate(tk, row, col);
  Print(tk, std::string(std::max(width, 0), ' '));
  Locate(tk, row, col);
}

void PrintAt(Toolkit& tk, const std::string& text, int row, int col, int width) {
  BlankField(tk, row, col, width);
  Print(tk, text);
}

// --- the text window ---

namespace {

// Moves rows top+1 .. bottom of the text window up by one and blanks the last.
void ScrollTextWindow(Toolkit& tk) {
  VideoMemory& v = tk.m.Video();
  const ConsoleState& c = tk.console;
  for (int row = c.windowTop; row < c.windowBottom; ++row)
    for (int col = 1; col <= kCols; ++col) v.SetCell(row, col, v.Cell(row + 1, col));
  for (int col = 1; col <= kCols; ++col) v.SetCell(c.windowBottom, col, MakeCell(' ', PrintAttribute(tk)));
}

// The cursor to column 1 of the next row of the text window, scrolling at its end.
void NextTextRow(Toolkit& tk, int& row) {
  if (row >= tk.console.windowBottom) {
    ScrollTextWindow(tk);
    row = tk.console.windowBottom;
  } else {
    ++row;
  }
}

}  // namespace

void SetTextWindow(Toolkit& tk, int top, int bottom) {
  if (top < 1 || bottom > VideoMemory::Rows || top > bottom) {
    top = 1;
    bottom = VideoMemory::Rows;
  }
  tk.console.windowTop = top;
  tk.console.windowBottom = bottom;
  Locate(tk, top, 1);
}

void ClearTextWindow(Toolkit& tk) {
  VideoMemory& v = tk.m.Video();
  const uint16_t blank = MakeCell(' ', PrintAttribute(tk));
  for (int row = tk.console.windowTop; row <= tk.console.windowBottom; ++row)
    for (int col = 1; col <= kCols; ++col) v.SetCell(row, col, blank);
  Locate(tk, tk.console.windowTop, 1);
}

void PrintLine(Toolkit& tk, const std::string& text) {
  VideoMemory& v = tk.m.Video();
  int row = v.GetCursor().row;
  int col = v.GetCursor().col;
  if (row < tk.console.windowTop || row > tk.console.windowBottom) {
    row = tk.console.windowTop;
    col = 1;
  }
  const int attribute = PrintAttribute(tk);
  for (char ch : text) {
    if (col > kCols) {
      NextTextRow(tk, row);
      col = 1;
    }
    v.SetCell(row, col++, MakeCell(ch, attribute));
  }
  NextTextRow(tk, row);
  Locate(tk, row, 1);
}

// --- the mouse layer ---

void MouseInit(Toolkit& tk, int& present) {
  present = tk.m.Mouse().Reset();
  tk.mousePresent = static_cast<int16_t>(present);
}

void MouseShow(Toolkit& tk) {
  if (tk.mousePresent) tk.m.Mouse().Show();
}

void MouseHide(Toolkit& tk) {
  if (tk.mousePresent) tk.m.Mouse().Hide();
}

void MouseGetPos(Toolkit& tk, int& x, int& y) {
  if (tk.mousePresent) tk.m.Mouse().GetPos(x, y);
}

void MouseGetState(Toolkit& tk, int& buttons, int& x, int& y) {
  if (!tk.mousePresent) return;
  buttons = tk.m.Mouse().ButtonState();
  tk.m.Mouse().GetPos(x, y);
}

void MouseSetPos(Toolkit& tk, int x, int y) {
  if (tk.mousePresent) tk.m.Mouse().SetPos(x, y);
}

void MousePressCounts(Toolkit& tk, int& left, int& right) {
  if (!tk.mousePresent) return;
  left = tk.m.Mouse().PressCount(MouseDriver::Left);
  right = tk.m.Mouse().PressCount(MouseDriver::Right);
}

void MouseButtonsDown(Toolkit& tk, int& left, int& right) {
  if (!tk.mousePresent) return;
  int state = tk.m.Mouse().ButtonState();
  left = (state & 1) ? -1 : 0;
  right = (state & 2) ? -1 : 0;
}

void MouseWheel(Toolkit& tk, int& notches) {
  if (tk.mousePresent) notches = tk.m.Mouse().WheelCount();
}

void MouseSetLimits(Toolkit& tk, int xMin, int yMin, int xMax, int yMax) {
  if (tk.mousePresent) tk.m.Mouse().SetLimits(xMin, yMin, xMax, yMax);
}

void WaitMouseRelease(Toolkit& tk) {
  for (;;) {
    int left = 0, right = 0;
    MouseButtonsDown(tk, left, right);
    if (left == 0 && right == 0) return;
    tk.m.Idle(Machine::NoDeadline);  // the release comes as input
  }
}

// --- keys ---

int16_t KeyCodeOf(const KeyStroke& key) {
  return key.code != 0 ? static_cast<int16_t>(key.code) : key::Extended(key.scan);
}

std::optional<KeyStroke> ReadKey(Toolkit& tk) {
  if (tk.WhileWaiting && tk.watchPauses == 0 && !tk.watching) {
    tk.watching = true;
    try {
      tk.WhileWaiting();
    } catch (...) {
      tk.watching = false;
      throw;
    }
    tk.watching = false;
  }
  return tk.m.Keys().Read();
}

void PollKeyOrClick(Toolkit& tk, int16_t& code) {
  code = 0;
  std::optional<KeyStroke> key = ReadKey(tk);
  int left = 0, right = 0;
  MousePressCounts(tk, left, right);
  if (right)
    code = key::Esc;
  else if (left)
    code = key::Enter;
  else if (key)
    code = key->code;
}

void WaitKeyOrClick(Toolkit& tk, int16_t& code) {
  std::optional<KeyStroke> key;
  int left = 0, right = 0;
  for (;;) {
    key = ReadKey(tk);
    MousePressCounts(tk, left, right);
    if (key || left || right) break;
    tk.m.Idle(Machine::NoDeadline);
  }
  WaitMouseRelease(tk);
  if (right)
    code = key::F10;
  else if (left)
    code = key::Enter;
  else
    code = KeyCodeOf(*key);
}

// --- sounds ---

void ErrorTones(Toolkit& tk) {
  Speaker& s = tk.m.Sound();
  s.Tone(1000, kTick);
  s.Tone(1500, 2 * kTick);
  s.Tone(500, kTick);
}

void AlertTones(Toolkit& tk) {
  if (tk.SoundOn()) ErrorTones(tk);
}

// A sixty-fourth note at 200 quarter notes a minute.
constexpr double kShortNote = 60.0 / 200.0 / 16.0;

void ToneHigh(Toolkit& tk) {
  if (tk.SoundOn()) tk.m.Sound().Tone(1760, kShortNote);
}

void ToneLow(Toolkit& tk) {
  if (tk.SoundOn()) tk.m.Sound().Tone(440, kShortNote);
}

int RoundHalfEven(double x) {
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
  return static_cast<int>(f);
}
