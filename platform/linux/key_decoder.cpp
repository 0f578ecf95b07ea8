// The one table of the terminal's keys and the decoder that uses it: curses
// KEY_ codes and raw escape sequences (for keys a terminal description lacks)
// become the PC keyboard's bytes and scan codes; UTF-8 characters become their
// CP437 byte; the xterm mouse reports (X10 and SGR forms) become the mouse
// driver's presses, releases and motion. Anything else the terminal sends is
// dropped, never passed on.
#define NCURSES_WIDECHAR 1
#include "platform/linux/key_decoder.h"

#include <curses.h>

#include <algorithm>

#include "platform/cp437.h"

namespace {
constexpr uint8_t kEsc = 27;

// Scan codes of the PC keyboard's extended keys.
enum Scan : uint8_t {
  kShiftTab = 15,
  kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
  kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83,
  kF11 = 133, kF12 = 134,
};

constexpr KeyStroke Ext(uint8_t scan) { return {0, scan}; }
constexpr KeyStroke Key(uint8_t code) { return {code, 0}; }

// One row: a curses code (0 = none) or an escape sequence after ESC (nullptr =
// none), and the key it stands for. A key may have several rows.
struct KeyRow {
  int curses;
  const char* sequence;
  KeyStroke key;
};

constexpr KeyRow kKeys[] = {
    {KEY_UP, "[A", Ext(kUp)},          {0, "OA", Ext(kUp)},
    {KEY_DOWN, "[B", Ext(kDown)},      {0, "OB", Ext(kDown)},
    {KEY_RIGHT, "[C", Ext(kRight)},    {0, "OC", Ext(kRight)},
    {KEY_LEFT, "[D", Ext(kLeft)},      {0, "OD", Ext(kLeft)},
    {KEY_HOME, "[H", Ext(kHome)},      {0, "OH", Ext(kHome)},
    {KEY_FIND, "[1~", Ext(kHome)},     {0, "[7~", Ext(kHome)},
    {KEY_A1, nullptr, Ext(kHome)},     {KEY_BEG, nullptr, Ext(kHome)},
    {KEY_END, "[F", Ext(kEnd)},        {0, "OF", Ext(kEnd)},
    {KEY_SELECT, "[4~", Ext(kEnd)},    {0, "[8~", Ext(kEnd)},
    {KEY_C1, nullptr, Ext(kEnd)},      {KEY_LL, nullptr, Ext(kEnd)},
    {KEY_PPAGE, "[5~", Ext(kPgUp)},    {KEY_A3, nullptr, Ext(kPgUp)},
    {KEY_NPAGE, "[6~", Ext(kPgDn)},    {KEY_C3, nullptr, Ext(kPgDn)},
    {KEY_IC, "[2~", Ext(kIns)},
    {KEY_DC, "[3~", Ext(kDel)},
    {KEY_BTAB, "[Z", Ext(kShiftTab)},
    {KEY_F(1), "OP", Ext(kF1)},        {0, "[11~", Ext(kF1)},  {0, "[[A", Ext(kF1)},
    {KEY_F(2), "OQ", Ext(kF2)},        {0, "[12~", Ext(kF2)},  {0, "[[B", Ext(kF2)},
    {KEY_F(3), "OR", Ext(kF3)},        {0, "[13~", Ext(kF3)},  {0, "[[C", Ext(kF3)},
    {KEY_F(4), "OS", Ext(kF4)},        {0, "[14~", Ext(kF4)},  {0, "[[D", Ext(kF4)},
    {KEY_F(5), "[15~", Ext(kF5)},      {0, "[[E", Ext(kF5)},
    {KEY_F(6), "[17~", Ext(kF6)},
    {KEY_F(7), "[18~", Ext(kF7)},
    {KEY_F(8), "[19~", Ext(kF8)},
    {KEY_F(9), "[20~", Ext(kF9)},
    {KEY_F(10), "[21~", Ext(kF10)},
    {KEY_F(11), "[23~", Ext(kF11)},
    {KEY_F(12), "[24~", Ext(kF12)},
    {KEY_BACKSPACE, nullptr, Key(8)},  {127, nullptr, Key(8)},
    {KEY_ENTER, "OM", Key(13)},
    // The numeric keypad in the terminal's application mode (which curses
    // switches on with the cursor keys) sends its keys as sequences.
    {0, "Op", Key('0')}, {0, "Oq", Key('1')}, {0, "Or", Key('2')}, {0, "Os", Key('3')},
    {0, "Ot", Key('4')}, {0, "Ou", Key('5')}, {0, "Ov", Key('6')}, {0, "Ow", Key('7')},
    {0, "Ox", Key('8')}, {0, "Oy", Key('9')}, {0, "Oj", Key('*')}, {0, "Ok", Key('+')},
    {0, "Ol", Key(',')}, {0, "Om", Key('-')}, {0, "On", Key('.')}, {0, "Oo", Key('/')},
    {0, "OX", Key('=')},
};

const KeyRow* ByCode(int code) {
  if (code == 0) return nullptr;
  for (const KeyRow& r : kKeys)
    if (r.curses == code) return &r;
  return nullptr;
}

const KeyRow* BySequence(const std::string& s) {
  for (const KeyRow& r : kKeys)
    if (r.sequence != nullptr && s == r.sequence) return &r;
  return nullptr;
}

constexpr size_t kLongestSequence = 16;  // longer is garbage, dropped

// One mouse report: the xterm button code (0 left, 1 middle, 2 right, 3 none;
// +32 motion, +64 wheel, +4/+8/+16 shift, meta, control) at a cell counted
// from 1; release says so for the SGR form, whose reports name the button.
// The X10 form reports a release as button 3 without naming the button, so it
// releases both. Positions beyond the 80 x 25 screen are taken to its edge;
// the middle button and the wheel are not the PC mouse's and only move.
void MouseReport(int code, int col, int row, bool release, DecodedInput& out) {
  row = std::clamp(row, 1, 25);
  col = std::clamp(col, 1, 80);
  const int button = code & 3;
  if ((code & (32 | 64 | 128)) != 0 || button == 1) {
    out.mouse.push_back({MouseEvent::Motion, MouseDriver::Left, row, col});
    return;
  }
  if (button == 3) {
    out.mouse.push_back({MouseEvent::Release, MouseDriver::Left, row, col});
    out.mouse.push_back({MouseEvent::Release, MouseDriver::Right, row, col});
    return;
  }
  const auto b = button == 0 ? MouseDriver::Left : MouseDriver::Right;
  out.mouse.push_back({release ? MouseEvent::Release : MouseEvent::Press, b, row, col});
}

// The three numbers of an SGR mouse report "[<b;x;y" (after ESC, before its
// final M or m).
bool SgrNumbers(const std::string& s, int n[3]) {
  size_t i = 2;
  for (int k = 0; k < 3; ++k) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    n[k] = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
      n[k] = std::min(n[k] * 10 + (s[i++] - '0'), 9999);
    if (k < 2 && (i >= s.size() || s[i++] != ';')) return false;
  }
  return i == s.size();
}
}  // namespace

void KeyDecoder::Feed(int code, DecodedInput& out) {
  // A curses key code ends whatever sequence was being collected.
  if (code > 255 && state_ != State::Ground) {
    if (state_ == State::Escape) out.keys.push_back(Key(kEsc));
    state_ = State::Ground;
  }
  switch (state_) {
    case State::Ground:
      Ground(code, out);
      return;
    case State::Escape:
      if (code == '[' || code == 'O') {
        sequence_.assign(1, static_cast<char>(code));
        state_ = code == '[' ? State::Csi : State::Ss3;
        return;
      }
      // ESC followed by anything else: ESC was a key of its own.
      out.keys.push_back(Key(kEsc));
      state_ = State::Ground;
      Ground(code, out);
      return;
    case State::Csi:
    case State::Ss3: {
      // The linux console's F1-F5 are ESC [ [ A..E: the second '[' is not final.
      const bool consoleF = state_ == State::Csi && code == '[' && sequence_ == "[";
      const bool parameter = code >= 0x20 && code <= 0x3F;
      const bool final = code >= 0x40 && code <= 0x7E;
      if (!parameter && !final) {
        // A control character cannot be part of a sequence: the sequence is
        // dropped and the character is a key of its own.
        state_ = State::Ground;
        Ground(code, out);
        return;
      }
      // An overlong sequence is collected no further but still swallowed up
      // to its final byte.
      if (sequence_.size() <= kLongestSequence) sequence_ += static_cast<char>(code);
      if (consoleF || parameter) return;
      Finish(out);
      return;
    }
    case State::MouseBytes:
      mouseBytes_ += static_cast<char>(code);
      if (mouseBytes_.size() < 3) return;
      state_ = State::Ground;
      MouseReport(static_cast<uint8_t>(mouseBytes_[0]) - 32, static_cast<uint8_t>(mouseBytes_[1]) - 32,
                  static_cast<uint8_t>(mouseBytes_[2]) - 32, false, out);
      return;
  }
}

// A whole escape sequence has arrived: its key, a mouse report, or nothing
// when unknown. The X10 mouse report (ESC [ M and three bytes) goes on to
// collect its bytes, so that they are not typed.
void KeyDecoder::Finish(DecodedInput& out) {
  state_ = State::Ground;
  if (sequence_.size() > kLongestSequence) return;
  if (sequence_ == "[M") {
    state_ = State::MouseBytes;
    mouseBytes_.clear();
    return;
  }
  const char final = sequence_.back();
  if (sequence_.compare(0, 2, "[<") == 0 && (final == 'M' || final == 'm')) {
    int n[3];
    if (SgrNumbers(sequence_.substr(0, sequence_.size() - 1), n))
      MouseReport(n[0], n[1], n[2], final == 'm', out);
    return;
  }
  if (const KeyRow* r = BySequence(sequence_)) out.keys.push_back(r->key);
}

void KeyDecoder::Ground(int code, DecodedInput& out) {
  if (code > 255) {
    if (const KeyRow* r = ByCode(code)) out.keys.push_back(r->key);
    return;
  }
  const auto byte = static_cast<uint8_t>(code);
  if (byte >= 0x80) {
    if (utf8_) Utf8Byte(byte, out);
    return;
  }
  utf8Need_ = 0;  // an unfinished UTF-8 character is dropped
  if (byte == kEsc) {
    state_ = State::Escape;
    unfinishedSince_ = -1;
    return;
  }
  if (const KeyRow* r = ByCode(byte)) {
    out.keys.push_back(r->key);
    return;
  }
  // Control keys are their codes (Ctrl-A..Ctrl-Z 1..26, Tab 9, Enter 13);
  // NUL (Ctrl-Space) is no key of its own.
  if (byte != 0) out.keys.push_back(Key(byte));
}

// Collects one UTF-8 character and delivers its CP437 byte, when CP437 has it.
// Malformed input (stray continuation bytes, overlong forms, surrogates) gives
// nothing.
void KeyDecoder::Utf8Byte(uint8_t byte, DecodedInput& out) {
  if ((byte & 0xC0) == 0x80) {
    if (utf8Need_ == 0) return;
    utf8Char_ = (utf8Char_ << 6) | (byte & 0x3F);
    if (--utf8Need_ > 0) return;
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const char32_t ch = utf8Char_;
    if (ch < kMinimum[utf8Length_] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return;
    if (auto b = cp437::FromUnicode(ch); b && *b != 0) out.keys.push_back(Key(*b));
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Length_ = 2;
    utf8Char_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Length_ = 3;
    utf8Char_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Length_ = 4;
    utf8Char_ = byte & 0x07;
  } else {
    utf8Need_ = 0;
    return;
  }
  utf8Need_ = utf8Length_ - 1;
}

void KeyDecoder::EndOfInput(DecodedInput& out, double now) {
  switch (state_) {
    case State::Ground:
      return;
    case State::Escape:
      out.keys.push_back(Key(kEsc));
      state_ = State::Ground;
      return;
    case State::Csi:
    case State::Ss3:
    case State::MouseBytes:
      if (unfinishedSince_ < 0) unfinishedSince_ = now;
      else if (now - unfinishedSince_ >= kRestWait) state_ = State::Ground;
      return;
  }
}
