// The terminal display: video memory drawn with ncursesw. Each CP437 byte is
// drawn as its Unicode glyph (or, outside a UTF-8 locale, as a line-drawing
// character or "?"), so no byte of the screen ever reaches the terminal raw.
// Attributes become colour pairs (or, on a monochrome terminal, the monochrome
// adapter's reverse, bold and underline).
#define NCURSES_WIDECHAR 1
#include "platform/linux/display.h"

#include <curses.h>
#include <term.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/cp437.h"

namespace {
constexpr const char* kTooSmall = "TELOX needs a terminal of 80 x 25";
// Mouse reports of presses and releases (1000), drags (1002) and any motion
// (1003, so that a highlight can follow the pointer), in the SGR form (1006)
// where the terminal has it, which names the button released.
constexpr const char* kMouseOn = "\033[?1000h\033[?1002h\033[?1003h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1006l\033[?1003l\033[?1002l\033[?1000l";

// The curses colour of each CGA colour 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey); 8-15 are the bright ones, 8 above.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a signal handler needs to hand the terminal back. A signal handler
// cannot reach an object, so the open display leaves it here; there is one
// terminal, so there is at most one open display.
struct Emergency {
  char bytes[512];
  size_t length = 0;
  struct termios settings;
  bool haveSettings = false;
  volatile sig_atomic_t armed = 0;
  // The program's own line settings, kept while it is stopped.
  struct termios programSettings;
  volatile sig_atomic_t haveProgramSettings = 0;
  // The terminal was handed back for a stop and not yet taken again.
  volatile sig_atomic_t handedBack = 0;
};
Emergency emergency;
Display* openDisplay = nullptr;

// A string capability of the loaded terminal description, or nullptr where
// it has none. The standard ones are read as the description's own variables
// (term.h): tigetstr() goes through the table of names for each.
const char* Present(const char* s) { return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s; }

const char* Capability(const char* name) { return Present(tigetstr(name)); }

void Append(std::string& out, const char* capability) {
  if (const char* s = Capability(capability)) out += s;
}

void WriteAll(const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteAll(const char* s) { WriteAll(s, std::strlen(s)); }

bool NoColourWanted() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// The character drawn for a CP437 byte where the terminal cannot show Unicode:
// ASCII as it is, the frames and blocks from curses' line-drawing set, arrows
// and a few signs where that set has them, the status line's sun as "*",
// anything else "?".
chtype PlainGlyph(uint8_t b) {
  if (b >= 32 && b < 127) return b;
  switch (b) {
    case 0: case 255: return ' ';
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 180: case 181: case 182: case 185: return ACS_RTEE;
    case 195: case 198: case 199: case 204: return ACS_LTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 183: case 184: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: return ACS_BLOCK;
    case 220: case 221: case 222: case 223: return ' ';
    case 24: case 30: return ACS_UARROW;
    case 25: case 31: return ACS_DARROW;
    case 16: case 26: return ACS_RARROW;
    case 17: case 27: return ACS_LARROW;
    case 4: return ACS_DIAMOND;
    case 15: return '*';  // the sun that marks the status line
    case 7: case 249: case 250: return ACS_BULLET;
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 242: return ACS_GEQUAL;
    case 243: return ACS_LEQUAL;
    case 227: return ACS_PI;
    case 156: return ACS_STERLING;
    default: return '?';
  }
}

// The CP437 bytes drawn as a blank: NUL, the space and the non-breaking space.
bool BlankGlyph(uint8_t b) { return b == 0 || b == ' ' || b == 255; }
// The CP437 bytes whose glyph is an ASCII character (NUL draws as a space).
bool AsciiGlyph(uint8_t b) { return b == 0 || (b >= ' ' && b < 127); }

// The terminal named by TERM is known and can move the cursor to any cell.
// Asked before curses takes the terminal, so that a terminal it cannot drive
// (TERM=dumb, an unknown TERM) is refused before anything is sent to it.
bool CanAddressCursor() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  const bool can = Present(cursor_address) != nullptr;
  del_curterm(set_curterm(nullptr));
  return can;
}

// The signals a display write must not be cut by: a stop or an end in the
// middle of an escape sequence would leave half of it on the shell's screen.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGTSTP, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// The cursor style (DECSCUSR) for a shape: a blinking underline for the
// overtype scan lines, a blinking block for the insert half block.
int CursorStyle(const VideoMemory::Cursor& c) { return c.end - c.start <= 1 ? 3 : 1; }

// The keypad's corner and centre keys in application mode are digits; which
// digit each of these curses codes is differs between terminal descriptions,
// so their sequences are left to the key decoder's table.
constexpr int kDecoderKeypadKeys[] = {KEY_A1, KEY_A3, KEY_B2, KEY_C1, KEY_C3};

// The string the loaded terminal description gives the key of a curses key
// code, read from the description itself (curses' own table of the keys,
// keybound(), is searched whole for each code).
const char* KeyCapability(int code) {
  switch (code) {
    case KEY_UP: return key_up;
    case KEY_DOWN: return key_down;
    case KEY_LEFT: return key_left;
    case KEY_RIGHT: return key_right;
    case KEY_HOME: return key_home;
    case KEY_END: return key_end;
    case KEY_LL: return key_ll;
    case KEY_BEG: return key_beg;
    case KEY_PPAGE: return key_ppage;
    case KEY_NPAGE: return key_npage;
    case KEY_IC: return key_ic;
    case KEY_DC: return key_dc;
    case KEY_BACKSPACE: return key_backspace;
    case KEY_ENTER: return key_enter;
    case KEY_BTAB: return key_btab;
    case KEY_FIND: return key_find;
    case KEY_SELECT: return key_select;
    case KEY_F(1): return key_f1;
    case KEY_F(2): return key_f2;
    case KEY_F(3): return key_f3;
    case KEY_F(4): return key_f4;
    case KEY_F(5): return key_f5;
    case KEY_F(6): return key_f6;
    case KEY_F(7): return key_f7;
    case KEY_F(8): return key_f8;
    case KEY_F(9): return key_f9;
    case KEY_F(10): return key_f10;
    case KEY_F(11): return key_f11;
    case KEY_F(12): return key_f12;
    default: return nullptr;
  }
}
}  // namespace

// A small table of the curses characters of cells (a cell is its CP437 byte
// and its attribute), indexed by a hash of the cell: a screen holds few
// different cells, and making a curses character costs more than finding it.
struct Display::CellCache {
  static constexpr size_t Size = 512;
  struct Entry {
    bool made = false;
    uint16_t cell = 0;
    cchar_t character{};
  };
  std::array<Entry, Size> entries;
  static size_t IndexOf(uint16_t cell) { return (cell ^ (cell >> 7) ^ (cell >> 13)) % Size; }
};

Display::Display() : cellCache_(std::make_unique<CellCache>()) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("TELOX needs a terminal");
  // The character set comes from the user's locale; numbers and dates keep the
  // "C" forms the program's files and screens use.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  if (!CanAddressCursor()) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("this terminal (TERM=") + (term ? term : "") +
                             ") cannot show the TELOX screen");
  }
  emergency.haveSettings = tcgetattr(STDIN_FILENO, &emergency.settings) == 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) throw std::runtime_error("TELOX cannot take the terminal");
  open_ = true;
  openDisplay = this;
  raw();
  KeepSignalKeys();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  nodelay(stdscr, TRUE);
  // An update is always sent whole: curses need not look for typed keys
  // while it draws (two system calls per update saved).
  typeahead(-1);
  SetUpColours();
  // The terminal's mouse reports go to the key decoder as bytes, as every
  // key does: curses reads nothing.
  const char* kmous = Present(key_mouse);
  mouse_ = kmous != nullptr && std::strncmp(kmous, "\033[", 2) == 0;
  // The terminal is set up and cleared by the first update, which draws the
  // program's first screen: drawing a blank screen first would send every
  // line twice.
  PrepareEmergency();
  LeaveFirstState();
  MouseOn();
  Resize();
}

Display::~Display() { Close(); }

// Until the screen has once been left with endwin() and taken again, ncurses
// 6.4 takes each cursor move for a call from a program that does not use its
// screens and sends its output at once: an update went out in a write a
// line. Left here, before anything is drawn, the first update takes the
// full-screen mode again and every update after it goes out whole. The
// program's line settings come back at once, so that no key typed meanwhile
// is echoed or held for a whole line, and the keypad mode is set at once.
void Display::LeaveFirstState() {
  endwin();
  reset_prog_mode();
  KeypadOn();
}

// The keypad mode makes the terminal send the keys' sequences its description
// gives (KeySequence). The bytes go to the key decoder, not through curses, so
// the mode is set here rather than with keypad(), which also builds curses'
// own table of the keys for reading them; endwin() leaves the mode either way.
void Display::KeypadOn() {
  if (const char* smkx = Present(keypad_xmit)) WriteAll(smkx);
}

// Colour pairs for the 16 x 8 attribute colours, or 8 x 8 with bold for the
// bright ones where the terminal has 8 colours. Pair 0 is the terminal's
// default; where the terminal has no room for one more pair, black on black
// becomes pair 0.
void Display::SetUpColours() {
  colour_ = has_colors() && !NoColourWanted();
  if (colour_ && start_color() != OK) colour_ = false;
  if (colour_ && COLORS < 8) colour_ = false;
  int foregrounds = colour_ && COLORS >= 16 ? 16 : 8;
  if (colour_ && COLOR_PAIRS < 8 * foregrounds) foregrounds = 8;
  if (colour_ && COLOR_PAIRS < 8 * foregrounds) colour_ = false;

  if (!colour_) {
    // The monochrome adapter: black on light grey is reverse, a bright
    // foreground is bold, blue on black is underlined.
    for (int a = 0; a < 256; ++a) {
      const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
      unsigned attrs = A_NORMAL;
      if (bg == 7 && (fg & 7) == 0) attrs |= A_REVERSE;
      if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
      if (fg & 8) attrs |= A_BOLD;
      if (a & 0x80) attrs |= A_BLINK;
      looks_[a] = {attrs, 0};
    }
    return;
  }
  const int first = COLOR_PAIRS > 8 * foregrounds ? 1 : 0;
  // Pair 0, which no attribute uses then, is the terminal's own colours, so
  // that the first update clears the screen with the terminal's clear: with
  // curses' white on black, a terminal without back_color_erase was cleared by
  // writing a blank into every cell before the first screen was drawn.
  if (first == 0)
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  else
    use_default_colors();
  // The pairs are made as they are first drawn: a screen uses a few of them.
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const int pair = first + bg * foregrounds + fg;
      const short colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      pairs_[pair] = {colour, kCursesColour[bg], pair == 0};
    }
  }
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    unsigned attrs = A_NORMAL;
    if (foregrounds == 8 && (fg & 8)) attrs |= A_BOLD;
    if (a & 0x80) attrs |= A_BLINK;
    looks_[a] = {attrs, static_cast<short>(first + bg * foregrounds + (fg % foregrounds))};
    blankLooks_[a] = static_cast<uint32_t>(bg) | attrs;
  }
  // The last pair is made at once, so that curses sizes its table of pairs
  // once: where the table grew as pairs were made in any order, ncurses 6.4
  // left an entry of its index of pairs unfreed at the end.
  MakePair(static_cast<short>(first + 8 * foregrounds - 1));
}

void Display::MakePair(short pair) {
  PairColours& p = pairs_[static_cast<size_t>(pair)];
  if (p.made) return;
  init_pair(pair, p.foreground, p.background);
  p.made = true;
}

void Display::Blank() {
  const Look& blank = looks_[0];
  if (colour_) MakePair(blank.pair);
  bkgdset(' ' | blank.attrs | COLOR_PAIR(blank.pair));
  erase();
  // A cell of video memory that holds 0 is drawn as this blank.
  shown_.fill(0);
  rendered_.fill(0);
  shownValid_ = true;
  cleared_ = true;
}

// Ctrl-C and Ctrl-Z stay the terminal's signal keys (its own intr and susp
// characters): they end and suspend the program as in other full-screen
// programs, also while it is busy. Every other key comes raw, Ctrl-\ too
// (no quit character: it would end the program with a core dump).
void Display::KeepSignalKeys() {
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  t.c_lflag |= ISIG;
  t.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) def_prog_mode();
}

void Display::MouseOn() {
  if (mouse_) WriteAll(kMouseOn);
}

void Display::MouseOff() {
  if (mouse_) WriteAll(kMouseOff);
}

// The bytes a signal handler writes: mouse reports off, keypad mode off,
// attributes off, the cursor normal and its style reset, the full-screen mode
// left.
void Display::PrepareEmergency() {
  std::string s;
  if (mouse_) s += kMouseOff;
  for (const char* cap : std::initializer_list<const char*>{keypad_local, exit_attribute_mode, cursor_normal,
                                                             Capability("Se"), exit_ca_mode})
    if (Present(cap) != nullptr) s += cap;
  if (s.size() > sizeof emergency.bytes) s.resize(sizeof emergency.bytes);
  std::memcpy(emergency.bytes, s.data(), s.size());
  emergency.length = s.size();
  emergency.armed = 1;
}

void Display::ResetCursorStyle() {
  const char* se = Capability("Se");
  if (cursorStyle_ >= 0 && se != nullptr) putp(se);
  cursorStyle_ = -1;
}

void Display::Close() {
  if (!open_) return;
  if (!suspended_) {
    if (emergency.handedBack) TakeBack();  // so that the full-screen mode is left once
    MouseOff();
    ResetCursorStyle();
    curs_set(1);
    endwin();
  }
  delscreen(screen_);
  screen_ = nullptr;
  open_ = false;
  suspended_ = false;
  emergency.armed = 0;
  if (openDisplay == this) openDisplay = nullptr;
}

void Display::Suspend() {
  if (!open_ || suspended_) return;
  MouseOff();
  ResetCursorStyle();
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void Display::ClearHandedBack() {
  if (!open_ || !suspended_) return;
  std::string out;
  Append(out, "sgr0");
  if (colour_) {
    // Bright white is colour 15 where the terminal has 16, else bold white.
    const char* foreground = tigetstr("setaf");
    const char* background = tigetstr("setab");
    const bool bright = COLORS >= 16;
    if (!bright) Append(out, "bold");
    if (foreground != nullptr && foreground != reinterpret_cast<const char*>(-1))
      out += tiparm(foreground, bright ? 15 : COLOR_WHITE);
    if (background != nullptr && background != reinterpret_cast<const char*>(-1))
      out += tiparm(background, COLOR_BLACK);
  } else {
    Append(out, "bold");
  }
  Append(out, "clear");
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
}

void Display::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  KeypadOn();
  MouseOn();
  cursorMode_ = -1;
  cursorStyle_ = -1;
  Resize();  // the terminal may have changed its size meanwhile
}

void Display::Resize() {
  if (!open_ || suspended_) return;
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resize_term(ws.ws_row, ws.ws_col);
  Blank();
  clearok(curscr, TRUE);
  noticeShown_ = false;
}

bool Display::TooSmall() const { return LINES < VideoMemory::Rows || COLS < VideoMemory::Cols; }

void Display::ShowTooSmall() {
  if (noticeShown_) return;
  erase();
  // Light grey on black: pair 0 may be black on black.
  if (colour_) MakePair(looks_[0x07].pair);
  attrset(looks_[0x07].attrs | COLOR_PAIR(looks_[0x07].pair));
  mvaddnstr(0, 0, kTooSmall, COLS);
  attrset(A_NORMAL);
  curs_set(0);
  cursorMode_ = 0;
  refresh();
  noticeShown_ = true;
  shownValid_ = false;
}

void Display::Render(const VideoMemory& video) {
  if (!open_ || suspended_) return;
  const SignalsHeld held;
  // After a stop nothing is drawn before the terminal is the program's again.
  if (emergency.handedBack) TakeBack();
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  if (noticeShown_) {
    Blank();
    noticeShown_ = false;
  }
  if (shownValid_ && video.Generation() == generation_) return;
  const VideoMemory::Cursor& cursor = video.GetCursor();
  const int cursorCell = cursor.visible ? (cursor.row - 1) * VideoMemory::Cols + (cursor.col - 1) : -1;
  const bool drawn = DrawChangedCells(video.All(), cursorCell);
  generation_ = video.Generation();
  const bool cursorChanged = PlaceCursor(video.GetCursor());
  // Nothing to send: curses would still go over every line to find so.
  if (!drawn && !cursorChanged && !std::exchange(cleared_, false)) return;
  wnoutrefresh(stdscr);
  doupdate();
  // The cursor style goes out after curses' own output, which it does not move.
  if (video.GetCursor().visible) {
    const char* ss = Capability("Ss");
    const int style = CursorStyle(video.GetCursor());
    if (ss != nullptr && style != cursorStyle_) {
      WriteAll(tiparm(ss, style));
      cursorStyle_ = style;
    }
  }
}

// In colour, a blank shows only its background: a blank that the terminal
// shows in the same background, blinking or bold alike, looks the same
// whatever its foreground, except under the cursor, which some terminals draw
// in the foreground of its cell.
bool Display::LooksShown(int cell, uint16_t wanted, int cursorCell) const {
  const uint16_t shown = shown_[static_cast<size_t>(cell)];
  if (shown == wanted) return true;
  if (!colour_ || cell == cursorCell || !BlankGlyph(shown & 0xFF) || !BlankGlyph(wanted & 0xFF))
    return false;
  return blankLooks_[shown >> 8] == blankLooks_[wanted >> 8];
}

// The end of a run of cells to draw that goes on at `from`: cells that look as
// the terminal shows them end it, unless changed cells follow within a few,
// which are drawn with it (a blank between words would otherwise be passed
// over in its old colours, which takes two changes of colour to send).
namespace {
template <typename Same>
int RunEnd(int from, int last, const Same& same) {
  constexpr int kShortGap = 8;
  int end = from;
  for (;;) {
    while (end < last && !same(end)) ++end;
    int gap = end;
    while (gap < last && gap - end < kShortGap && same(gap)) ++gap;
    if (gap == end || gap == last || gap - end == kShortGap) return end;
    end = gap;
  }
}
}  // namespace

// Each run of cells of a row that do not look as the terminal shows them goes
// to curses at once. A row that video memory held as it is at the last update
// is passed over whole, unless the cursor is on it now.
bool Display::DrawChangedCells(const std::array<uint16_t, VideoMemory::Cells>& cells, int cursorCell) {
  bool drawn = false;
  const auto same = [&](int i) { return shownValid_ && LooksShown(i, cells[static_cast<size_t>(i)], cursorCell); };
  const int cursorRow = cursorCell >= 0 ? cursorCell / VideoMemory::Cols : -1;
  for (int row = 0; row < VideoMemory::Rows; ++row) {
    const int first = row * VideoMemory::Cols, last = first + VideoMemory::Cols;
    if (shownValid_ && row != cursorRow && std::equal(&cells[first], &cells[last], &rendered_[first])) continue;
    for (int i = first; i < last;) {
      if (same(i)) {
        ++i;
        continue;
      }
      const int end = RunEnd(i + 1, last, same);
      DrawCells(row, i - first, &cells[i], end - i);
      std::copy(&cells[i], &cells[end], &shown_[i]);
      drawn = true;
      i = end;
    }
  }
  rendered_ = cells;
  shownValid_ = true;
  return drawn;
}

void Display::DrawCells(int row, int col, const uint16_t* cells, int count) {
  if (!utf8_) {
    for (int i = 0; i < count; ++i) {
      const Look& look = looks_[cells[i] >> 8];
      if (colour_) MakePair(look.pair);
      mvaddch(row, col + i, PlainGlyph(cells[i] & 0xFF) | look.attrs | COLOR_PAIR(look.pair));
    }
    return;
  }
  // A run of ASCII glyphs goes to curses as plain characters, which it takes
  // without asking the locale each one's width; the others as wide ones.
  for (int i = 0; i < count;) {
    const bool plain = AsciiGlyph(cells[i] & 0xFF);
    int end = i + 1;
    while (end < count && AsciiGlyph(cells[end] & 0xFF) == plain) ++end;
    if (plain)
      DrawAsciiCells(row, col + i, &cells[i], end - i);
    else
      DrawWideCells(row, col + i, &cells[i], end - i);
    i = end;
  }
}

void Display::DrawAsciiCells(int row, int col, const uint16_t* cells, int count) {
  std::array<chtype, VideoMemory::Cols> run;
  for (int i = 0; i < count; ++i) {
    const Look& look = looks_[cells[i] >> 8];
    if (colour_) MakePair(look.pair);
    const uint8_t b = cells[i] & 0xFF;
    run[static_cast<size_t>(i)] = static_cast<chtype>(b == 0 ? ' ' : b) | look.attrs | COLOR_PAIR(look.pair);
  }
  mvwaddchnstr(stdscr, row, col, run.data(), count);
}

void Display::DrawWideCells(int row, int col, const uint16_t* cells, int count) {
  std::array<cchar_t, VideoMemory::Cols> run;
  for (int i = 0; i < count; ++i) {
    CellCache::Entry& e = cellCache_->entries[CellCache::IndexOf(cells[i])];
    if (!e.made || e.cell != cells[i]) {
      const Look& look = looks_[cells[i] >> 8];
      if (colour_) MakePair(look.pair);
      wchar_t glyph[2] = {static_cast<wchar_t>(cp437::ToUnicode(cells[i] & 0xFF)), L'\0'};
      if (glyph[0] < L' ') glyph[0] = L' ';  // never a control character
      setcchar(&e.character, glyph, look.attrs, look.pair, nullptr);
      e.cell = cells[i];
      e.made = true;
    }
    run[static_cast<size_t>(i)] = e.character;
  }
  mvwadd_wchnstr(stdscr, row, col, run.data(), count);
}

// The cursor is shown in its normal form: the "very visible" form of some
// terminal descriptions (screen, tmux) does not undo a hidden cursor. Its
// shape is the cursor style, sent after the update. A hidden cursor is left
// wherever curses' output leaves it, so that an update does not end with a
// move nobody sees. Answers whether the terminal's cursor is to change.
bool Display::PlaceCursor(const VideoMemory::Cursor& c) {
  const int mode = c.visible ? 1 : 0;
  const bool modeChanged = mode != cursorMode_;
  if (modeChanged) {
    curs_set(mode);
    cursorMode_ = mode;
  }
  leaveok(stdscr, c.visible ? FALSE : TRUE);
  if (!c.visible) return modeChanged;
  move(c.row - 1, c.col - 1);
  const int at = (c.row - 1) * VideoMemory::Cols + (c.col - 1);
  return modeChanged || std::exchange(cursorAt_, at) != at;
}

int Display::Read(char* buffer, int size) {
  if (!open_ || suspended_ || size <= 0) return 0;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) return 0;
  const ssize_t n = ::read(STDIN_FILENO, buffer, static_cast<size_t>(size));
  return n > 0 ? static_cast<int>(n) : 0;
}

std::string Display::KeySequence(int code) const {
  if (!open_) return "";
  for (int key : kDecoderKeypadKeys)
    if (key == code) return "";
  const char* sequence = Present(KeyCapability(code));
  return sequence == nullptr ? "" : sequence;
}

void Display::Beep() {
  if (open_ && !suspended_) beep();
}

int Display::InputFd() const { return STDIN_FILENO; }

namespace {
void WriteEmergency() {
  WriteAll(emergency.bytes, emergency.length);
  if (emergency.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.settings);
}
}  // namespace

void Display::EmergencyRestore() noexcept {
  if (!emergency.armed) return;
  emergency.armed = 0;
  if (emergency.handedBack) {
    // Ended while stopped: the terminal is the shell's already, and leaving
    // the full-screen mode again would move the shell's cursor.
    if (emergency.haveSettings) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.settings);
    return;
  }
  WriteEmergency();
}

void Display::HandBackForStop() noexcept {
  if (!emergency.armed) return;
  emergency.haveProgramSettings = tcgetattr(STDIN_FILENO, &emergency.programSettings) == 0;
  WriteEmergency();
  emergency.handedBack = 1;
}

void Display::TakeBackAfterStop() noexcept {
  if (!emergency.armed || !emergency.haveProgramSettings) return;
  emergency.haveProgramSettings = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.programSettings);
}

// The terminal was handed back for a stop, which left the full-screen mode
// and showed the cursor: both are taken again as they are (leaving the
// full-screen mode once more would put the shell's cursor back where the
// program started, and the next prompt over what the shell printed since),
// the mouse reports switched on, and everything is redrawn.
void Display::TakeBack() {
  emergency.handedBack = 0;
  takenBack_ = true;
  reset_prog_mode();
  for (const char* cap : {"smcup", "smkx"})
    if (const char* s = Capability(cap)) WriteAll(s);
  curs_set(1);  // the terminal's cursor is visible now; curses learns so
  cursorMode_ = 1;
  MouseOn();
  cursorStyle_ = -1;
  Resize();
}

// A continue after a stop the program handed the terminal back for needs no
// more than TakeBack(). After a stop it could not see (SIGSTOP) anything may
// have changed the terminal: curses takes it again as after endwin(), its next
// update bringing back the line settings, the full-screen mode and the cursor;
// the keypad mode and the mouse reports are switched on here, and everything
// is redrawn.
void Display::Reclaim() {
  if (!open_ || suspended_) return;
  if (emergency.handedBack) TakeBack();
  if (std::exchange(takenBack_, false)) return;
  endwin();
  KeypadOn();
  MouseOn();
  cursorStyle_ = -1;
  Resize();
}

void Display::CloseOpen() noexcept {
  if (openDisplay != nullptr) openDisplay->Close();
}
