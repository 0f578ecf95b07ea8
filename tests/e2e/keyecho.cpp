// A small program on the real Linux machine for the terminal's end-to-end
// test: it draws coloured cells, CP437 frames and control-character glyphs
// into video memory, shows every key it receives on row 2 as the program's
// key code (a character code, or 0+scan code), the mouse driver's state on
// row 3 and the clock on row 24 (not with the argument --no-clock, which
// leaves it waiting with nothing due, as bench/run.sh measures it). Keys: q
// quits, s runs the shell, b rings the bell, Ins switches the cursor between
// underline and block, p and o paint blanks in new colours (PaintBlanks).
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/linux/linux_machine.h"

namespace {
void Put(VideoMemory& v, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    v.SetCell(row, col + static_cast<int>(i),
              static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(text[i])));
}

// A frame of the given CP437 corner and line bytes.
void Frame(VideoMemory& v, int top, int left, int bottom, int right, const char* chars,
           uint8_t attr) {
  const auto b = [&](int i) { return static_cast<uint8_t>(chars[i]); };
  for (int c = left + 1; c < right; ++c) {
    v.SetCell(top, c, static_cast<uint16_t>(attr << 8 | b(1)));
    v.SetCell(bottom, c, static_cast<uint16_t>(attr << 8 | b(1)));
  }
  for (int r = top + 1; r < bottom; ++r) {
    v.SetCell(r, left, static_cast<uint16_t>(attr << 8 | b(3)));
    v.SetCell(r, right, static_cast<uint16_t>(attr << 8 | b(3)));
  }
  v.SetCell(top, left, static_cast<uint16_t>(attr << 8 | b(0)));
  v.SetCell(top, right, static_cast<uint16_t>(attr << 8 | b(2)));
  v.SetCell(bottom, left, static_cast<uint16_t>(attr << 8 | b(4)));
  v.SetCell(bottom, right, static_cast<uint16_t>(attr << 8 | b(5)));
}

void DrawScreen(VideoMemory& v) {
  for (int r = 1; r <= VideoMemory::Rows; ++r) Put(v, r, 1, std::string(80, ' '), 0x07);
  // Row 1: a letter in each of a few attributes, then a blinking one.
  Put(v, 1, 1, "KEYECHO", 0x70);
  const struct { char ch; uint8_t attr; } colours[] = {
      {'R', 0x4F}, {'G', 0x20}, {'B', 0x1F}, {'C', 0x30}, {'Y', 0x6E}, {'M', 0x5D}, {'K', 0x08},
      {'X', 0x8E},
  };
  int col = 10;
  for (const auto& c : colours) Put(v, 1, col++, std::string(1, c.ch), c.attr);
  Put(v, 2, 1, "KEYS:", 0x07);
  // A double frame with a single frame inside it.
  Frame(v, 5, 2, 9, 30, "\xC9\xCD\xBB\xBA\xC8\xBC", 0x1F);
  Frame(v, 6, 4, 8, 28, "\xDA\xC4\xBF\xB3\xC0\xD9", 0x1E);
  Put(v, 7, 6, "CP437 \x01\x02\x03 \xB0\xB1\xB2\xDB \xE3\x9C", 0x1E);
  // Control bytes as glyphs: ESC, BEL, CR and NUL must never reach the terminal raw.
  Put(v, 11, 2, std::string("ESC[\x1B] BEL[\x07] CR[\x0D] NUL[") + '\0' + "]", 0x07);
  Put(v, 25, 78, "END", 0x07);  // the last cell of the screen too
  v.SetCursorPos(2, 7);
  v.SetCursorVisible(true);
  v.SetCursorShape(6, 7);
}

// Rows 14 and 15 from column 2: p paints ten blanks of each on blue and puts
// the cursor on row 14, column 5; o paints row 14's blanks again in another
// foreground on the same blue (only the cell under the cursor looks other)
// and row 15's on red.
void PaintBlanks(VideoMemory& v, bool again) {
  const std::string blanks(10, ' ');
  Put(v, 14, 2, blanks, again ? 0x1E : 0x17);
  Put(v, 15, 2, blanks, again ? 0x4E : 0x17);
  if (!again) v.SetCursorPos(14, 5);
}

std::string KeyText(const KeyStroke& k) {
  return k.code != 0 ? std::to_string(k.code) : "0+" + std::to_string(k.scan);
}
}  // namespace

int main(int argc, char** argv) {
  try {
    LinuxMachine m(argc, argv);
    VideoMemory& v = m.Video();
    DrawScreen(v);
    Put(v, 12, 2, "ARGS[" + m.System().CommandLine() + "] COLOUR " +
                      (m.System().ColourDisplay() ? "yes" : "no") + " MOUSE " +
                      (m.Mouse().Reset() > 0 ? "yes" : "no"),
        0x07);
    std::string keys;
    bool insert = false;
    int lefts = 0, rights = 0;
    std::string lastMouse, lastClock;
    const bool clockShown = m.System().CommandLine().find("--no-clock") == std::string::npos;
    while (true) {
      auto k = m.Keys().Read();
      lefts += m.Mouse().PressCount(MouseDriver::Left);
      rights += m.Mouse().PressCount(MouseDriver::Right);
      int x = 0, y = 0;
      m.Mouse().GetPos(x, y);
      const std::string mouse = "MOUSE row " + std::to_string(y / 8 + 1) + " col " +
                                std::to_string(x / 8 + 1) + " held " +
                                std::to_string(m.Mouse().ButtonState()) + " left " +
                                std::to_string(lefts) + " right " + std::to_string(rights);
      if (mouse != lastMouse) {
        Put(v, 3, 1, mouse + std::string(80 - mouse.size(), ' '), 0x07);
        lastMouse = mouse;
      }
      const std::string clock = m.Time().Date() + " " + m.Time().Time();
      if (clockShown && clock != lastClock) {
        Put(v, 24, 1, clock, 0x07);
        lastClock = clock;
      }
      if (!k) {
        // Woken for the next second while the clock is shown.
        const double now = m.Time().TimeOfDay();
        m.Idle(clockShown ? std::floor(now) + 1 - now : Machine::NoDeadline);
        continue;
      }
      if (k->code == 'q') break;
      if (k->code == 's') {
        const int e = m.System().RunShell("Type EXIT to return to TELOX");
        Put(v, 13, 2, "SHELL " + std::to_string(e), 0x07);
      }
      if (k->code == 'b') m.Sound().Tone(1000, 0.1);
      if (k->code == 'p' || k->code == 'o') {
        PaintBlanks(v, k->code == 'o');
        m.Render();
        continue;
      }
      if (k->code == 0 && k->scan == 82) {
        insert = !insert;
        v.SetCursorShape(insert ? 3 : 6, 7);
      }
      keys += " " + KeyText(*k);
      if (keys.size() > 70) keys.erase(0, keys.size() - 70);
      Put(v, 2, 6, keys + std::string(75 - keys.size(), ' '), 0x07);
      v.SetCursorPos(2, 6 + static_cast<int>(keys.size()) + 1);
    }
    m.Render();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "keyecho: %s\n", e.what());
    return 1;
  }
  std::puts("keyecho: bye");
  return 0;
}
