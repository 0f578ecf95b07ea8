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
#include "platform/keys.h"

namespace {
constexpr uint8_t kEsc = key::Esc;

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
    {KEY_UP, "[A", Ext(key::scan::Up)},          {0, "OA", Ext(key::scan::Up)},
    {KEY_DOWN, "[B", Ext(key::scan::Down)},      {0, "OB", Ext(key::scan::Down)},
    {KEY_RIGHT, "[C", Ext(key::scan::Right)},    {0, "OC", Ext(key::scan::Right)},
    {KEY_LEFT, "[D", Ext(key::scan::Left)},      {0, "OD", Ext(key::scan::Left)},
    {KEY_HOME, "[H", Ext(key::scan::Home)},      {0, "OH", Ext(key::scan::Home)},
    {KEY_FIND, "[1~", Ext(key::scan::Home)},     {0, "[7~", Ext(key::scan::Home)},
    {KEY_A1, nullptr, Ext(key::scan::Home)},     {KEY_BEG, nullptr, Ext(key::scan::Home)},
    {KEY_END, "[F", Ext(key::scan::End)},        {0, "OF", Ext(key::scan::End)},
    {KEY_SELECT, "[4~", Ext(key::scan::End)},    {0, "[8~", Ext(key::scan::End)},
    {KEY_C1, nullptr, Ext(key::scan::End)},      {KEY_LL, nullptr, Ext(key::scan::End)},
    {KEY_PPAGE, "[5~", Ext(key::scan::PgUp)},    {KEY_A3, nullptr, Ext(key::scan::PgUp)},
    {KEY_NPAGE, "[6~", Ext(key::scan::PgDn)},    {KEY_C3, nullptr, Ext(key::scan::PgDn)},
    {KEY_IC, "[2~", Ext(key::scan::Ins)},
    {KEY_DC, "[3~", Ext(key::scan::Del)},
    {KEY_BTAB, "[Z", Ext(key::scan::ShiftTab)},
    {KEY_F(1), "OP", Ext(key::scan::F1)},        {0, "[11~", Ext(key::scan::F1)},  {0, "[[A", Ext(key::scan::F1)},
    {KEY_F(2), "OQ", Ext(key::scan::F2)},        {0, "[12~", Ext(key::scan::F2)},  {0, "[[B", Ext(key::scan::F2)},
    {KEY_F(3), "OR", Ext(key::scan::F3)},        {0, "[13~", Ext(key::scan::F3)},  {0, "[[C", Ext(key::scan::F3)},
    {KEY_F(4), "OS", Ext(key::scan::F4)},        {0, "[14~", Ext(key::scan::F4)},  {0, "[[D", Ext(key::scan::F4)},
    {KEY_F(5), "[15~", Ext(key::scan::F5)},      {0, "[[E", Ext(key::scan::F5)},
    {KEY_F(6), "[17~", Ext(key::scan::F6)},
    {KEY_F(7), "[18~", Ext(key::scan::F7)},
    {KEY_F(8), "[19~", Ext(key::scan::F8)},
    {KEY_F(9), "[20~", Ext(key::scan::F9)},
    {KEY_F(10), "[21~", Ext(key::scan::F10)},
    {KEY_F(11), "[23~", Ext(key::scan::F11)},
    {KEY_F(12), "[24~", Ext(key::scan::F12)},
    {KEY_BACKSPACE, nullptr, Key(key::Backspace)},  {127, nullptr, Key(key::Backspace)},
    {KEY_ENTER, "OM", Key(key::Enter)},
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
// the middle button and the other buttons only move. A notch of the wheel
// (64 up, 65 down) moves the pointer there and turns the driver's wheel.
void MouseReport(int code, int col, int row, bool release, DecodedInput& out) {
  row = std::clamp(row, 1, 25);
  col = std::clamp(col, 1, 80);
  const int button = code & 3;
  const bool wheel = (code & (32 | 64 | 128)) == 64 && button < 2;
  if ((code & (32 | 64 | 128)) != 0 || button == 1) {
    out.mouse.push_back({MouseEvent::Motion, MouseDriver::Left, row, col});
    if (wheel && !release)
      out.mouse.push_back({button == 0 ? MouseEvent::WheelUp : MouseEvent::WheelDown, MouseDriver::Left, row, col});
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

std::vector<int> KeyDecoder::CursesCodes() {
  std::vector<int> codes;
  for (const KeyRow& r : kKeys)
    if (r.curses > 255) codes.push_back(r.curses);
  return codes;
}

void KeyDecoder::BindTerminalKey(const std::string& sequence, int cursesCode) {
  const KeyRow* r = ByCode(cursesCode);
  if (r == nullptr || sequence.size() < 3 || sequence.size() > kLongestSequence || sequence[0] != kEsc ||
      (sequence[1] != '[' && sequence[1] != 'O'))
    return;
  terminalKeys_.emplace_back(sequence.substr(1), r->key);
}

void KeyDecoder::Feed(std::string_view bytes, DecodedInput& out) {
  for (const char b : bytes) Feed(static_cast<uint8_t>(b), out);
}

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
  for (const auto& [sequence, key] : terminalKeys_) {
    if (sequence == sequence_) {
      out.keys.push_back(key);
      return;
    }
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
      if (unfinishedSince_ < 0) {
        unfinishedSince_ = now;
        return;
      }
      if (now - unfinishedSince_ < kEscWait) return;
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
