#pragma once
// The one place that talks to the terminal: it owns curses, draws video memory
// at the top left of the terminal (only the cells that changed), places and
// shapes the cursor, and hands over what the terminal sends (keys, mouse
// reports, a resize). It also hands the terminal back: on Close(), around a
// shell (Suspend/Resume), and in an emergency from a signal handler.
#include <array>
#include <memory>
#include <cstdint>
#include <string>

#include "platform/video_memory.h"

struct screen;  // curses' SCREEN

class Display {
 public:
  // Takes the terminal on standard input and output. Throws std::runtime_error
  // when there is no terminal or curses does not know it.
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Hands the terminal back as it was found: mouse reports off, cursor
  // visible, curses ended. Safe to call more than once.
  void Close();
  // Hands the terminal to another program for a while, and takes it back
  // (redrawing everything, since the other program has drawn over it).
  void Suspend();
  void Resume();
  // While suspended: clears the terminal's own screen in bright white on
  // black and leaves those colours in force, so that the program the terminal
  // is handed to starts on a clean screen, not over what was there before.
  void ClearHandedBack();

  // Brings the terminal up to date with video memory. Does nothing when
  // nothing has changed since the last call.
  void Render(const VideoMemory& video);
  // The terminal changed its size: read the size again and redraw all.
  void Resize();
  // The program was stopped and has been continued: whatever ran meanwhile
  // may have changed the terminal's modes and screen, so all are set again
  // and everything is redrawn.
  void Reclaim();
  // The terminal is smaller than 80 x 25 and shows the notice saying so.
  bool TooSmall() const;

  // What the terminal has sent, as bytes, without waiting: one read() of up to
  // `size` bytes into `buffer`; answers the bytes read, 0 when nothing is
  // waiting (or the terminal is handed to another program). Keys and mouse
  // reports arrive as the bytes of their sequences, for the key decoder.
  int Read(char* buffer, int size);
  // The sequence the terminal's description gives the curses key `code`, or
  // "" where it gives none or the key decoder reads the key's sequence itself
  // (the keypad's corners and centre).
  std::string KeySequence(int code) const;

  // Rings the terminal bell.
  void Beep();

  bool Colour() const { return colour_; }
  bool Utf8() const { return utf8_; }
  // The terminal reports the mouse (xterm's protocol), switched on here.
  bool MouseReporting() const { return mouse_; }
  int InputFd() const;

  // Async-signal-safe: writes the bytes that switch mouse reports off, make
  // the cursor visible and leave the full-screen mode, and restores the
  // terminal's settings as they were before curses took it. For a signal that
  // ends the program; does nothing when no display is open.
  static void EmergencyRestore() noexcept;
  // Async-signal-safe, for a stop (SIGTSTP): hands the terminal back as
  // EmergencyRestore() does but keeps the program's line settings, which
  // TakeBackAfterStop() puts back when the program is continued.
  static void HandBackForStop() noexcept;
  static void TakeBackAfterStop() noexcept;
  // Closes the open display, if any (for atexit and std::terminate).
  static void CloseOpen() noexcept;

 private:
  struct Look {
    unsigned attrs = 0;  // curses attributes (attr_t)
    short pair = 0;
  };
  // The colours of a colour pair, made with curses when first drawn.
  struct PairColours {
    short foreground = 0;
    short background = 0;
    bool made = false;
  };
  void SetUpColours();
  // Makes the look's colour pair when it is not made yet.
  void MakePair(short pair);
  // Blanks the screen in the colours of a blank cell (0: black on black),
  // which is then what the screen shows.
  void Blank();
  void KeepSignalKeys();
  void LeaveFirstState();
  void KeypadOn();
  void TakeBack();
  void MouseOn();
  void MouseOff();
  void ResetCursorStyle();
  void PrepareEmergency();
  // Hands curses the cells that differ from what the terminal shows; answers
  // whether there were any.
  bool DrawChangedCells(const std::array<uint16_t, VideoMemory::Cells>& cells, int cursorCell);
  // The terminal shows the cell (an index of video memory) as `wanted` looks.
  bool LooksShown(int cell, uint16_t wanted, int cursorCell) const;
  // Draws `count` cells of a row from the column on.
  void DrawCells(int row, int col, const uint16_t* cells, int count);
  void DrawAsciiCells(int row, int col, const uint16_t* cells, int count);
  void DrawWideCells(int row, int col, const uint16_t* cells, int count);
  // Shows, hides and places the cursor; answers whether the terminal's
  // cursor is to change.
  bool PlaceCursor(const VideoMemory::Cursor& cursor);
  void ShowTooSmall();

  screen* screen_ = nullptr;
  bool open_ = false;
  bool suspended_ = false;
  bool takenBack_ = false;  // taken back after a stop, before the continue was seen
  bool colour_ = false;
  bool utf8_ = false;
  bool mouse_ = false;
  std::array<Look, 256> looks_{};
  // In colour, what a blank of each attribute shows: its background and the
  // curses attributes.
  std::array<uint32_t, 256> blankLooks_{};
  std::array<PairColours, 129> pairs_{};  // 1 + 8 backgrounds x 16 foregrounds
  // The curses characters of cells drawn lately, so that a cell seen before
  // is not made again.
  struct CellCache;
  std::unique_ptr<CellCache> cellCache_;

  // What the terminal shows now, so that only changed cells are sent.
  std::array<uint16_t, VideoMemory::Cells> shown_{};
  // Video memory as it was at the last update.
  std::array<uint16_t, VideoMemory::Cells> rendered_{};
  bool shownValid_ = false;
  bool noticeShown_ = false;
  uint64_t generation_ = 0;
  bool cleared_ = false;  // blanked, and the terminal not yet updated
  int cursorMode_ = -1;   // the last curs_set() value
  int cursorAt_ = -1;     // the cell the visible cursor was last placed at
  int cursorStyle_ = -1;  // the last cursor style sent with Ss
};
