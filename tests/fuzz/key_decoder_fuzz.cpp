// Fuzz target: the terminal's input decoder over any bytes. The first byte
// chooses how the rest is fed: bit 0 a UTF-8 terminal, bit 1 a curses key code
// in place of each byte 0xFF and the byte after it, bits 2-7 an end of the
// waiting input after every so many bytes (0: only at the end), each a little
// later than the one before. Checks that nothing crashes, that every key is one
// the PC keyboard has (a character byte, or a zero byte and a scan code of an
// extended key), that every mouse event lies on the 80 x 25 screen, and that
// once the input has ended the decoder is back at rest.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/key_decoder.h"

namespace {
constexpr uint8_t kScanCodes[] = {15, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72,
                                  73, 75, 77, 79, 80, 81, 82, 83, 133, 134};

void Check(const DecodedInput& out) {
  for (const KeyStroke& k : out.keys) {
    const bool ordinary = k.code != 0 && k.scan == 0;
    const bool extended =
        k.code == 0 && std::find(std::begin(kScanCodes), std::end(kScanCodes), k.scan) != std::end(kScanCodes);
    if (!ordinary && !extended) std::abort();
  }
  for (const MouseEvent& e : out.mouse) {
    if (e.kind != MouseEvent::Motion && e.kind != MouseEvent::Press && e.kind != MouseEvent::Release &&
        e.kind != MouseEvent::WheelUp && e.kind != MouseEvent::WheelDown)
      std::abort();
    if (e.button != MouseDriver::Left && e.button != MouseDriver::Right) std::abort();
    if (e.row < 1 || e.row > 25 || e.col < 1 || e.col > 80) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const bool utf8 = (options & 1) != 0;
  const bool cursesCodes = (options & 2) != 0;
  const size_t endEvery = options >> 2;

  KeyDecoder decoder(utf8);
  DecodedInput out;
  double now = 0;
  size_t sinceEnd = 0;
  for (size_t i = 1; i < size; ++i) {
    int code = data[i];
    if (cursesCodes && code == 0xFF && i + 1 < size) code = KEY_MIN + data[++i];
    decoder.Feed(code, out);
    if (endEvery != 0 && ++sinceEnd == endEvery) {
      sinceEnd = 0;
      now += KeyDecoder::kRestWait / 3;
      decoder.EndOfInput(out, now);
    }
  }
  // Twice the wait, so that rounding cannot keep a sequence waiting.
  decoder.EndOfInput(out, now);
  decoder.EndOfInput(out, now + 2 * KeyDecoder::kRestWait);
  Check(out);

  // At rest again: a letter is that letter and nothing else.
  DecodedInput after;
  decoder.Feed('a', after);
  decoder.EndOfInput(after, now + 3 * KeyDecoder::kRestWait);
  if (after.keys.size() != 1 || after.keys[0].code != 'a' || !after.mouse.empty()) std::abort();
  return 0;
}
