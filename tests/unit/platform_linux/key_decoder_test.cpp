// The terminal's keys as the program receives them: blocks of bytes (escape
// sequences of the table and of the terminal's description, UTF-8
// characters) or curses codes in, PC key bytes and scan codes out.
#define NCURSES_WIDECHAR 1
#include "platform/linux/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {
// A key written as the program's KeyCode: a character, or minus a scan code.
int Code(const KeyStroke& k) { return k.code != 0 ? k.code : -k.scan; }

// The end of the waiting input, and then the end of all input: nothing more
// comes within the decoder's wait.
void EndOfAllInput(KeyDecoder& d, DecodedInput& out) {
  d.EndOfInput(out, 0);
  d.EndOfInput(out, KeyDecoder::kRestWait);
}

std::vector<int> Codes(const DecodedInput& out) {
  std::vector<int> codes;
  for (const KeyStroke& k : out.keys) codes.push_back(Code(k));
  return codes;
}

// Feeds curses values, then ends the input.
std::vector<int> Decode(const std::vector<int>& input, bool utf8 = true) {
  KeyDecoder d(utf8);
  DecodedInput out;
  for (int c : input) d.Feed(c, out);
  EndOfAllInput(d, out);
  return Codes(out);
}

// The bytes of a text as curses hands them over, one value per byte.
std::vector<int> Bytes(const std::string& s) {
  std::vector<int> v;
  for (unsigned char c : s) v.push_back(c);
  return v;
}

struct Case {
  const char* what;
  std::vector<int> input;
  std::vector<int> expected;
};

TEST(KeyDecoder, CursesKeyCodes) {
  const Case cases[] = {
      {"Up Down Left Right", {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}, {-72, -80, -75, -77}},
      {"Home End PgUp PgDn", {KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE}, {-71, -79, -73, -81}},
      {"Ins Del", {KEY_IC, KEY_DC}, {-82, -83}},
      {"keypad corners", {KEY_A1, KEY_A3, KEY_C1, KEY_C3}, {-71, -73, -79, -81}},
      {"Find and Select keys are Home and End", {KEY_FIND, KEY_SELECT}, {-71, -79}},
      {"F1 F5 F10", {KEY_F(1), KEY_F(5), KEY_F(10)}, {-59, -63, -68}},
      {"F11 F12 Shift-Tab", {KEY_F(11), KEY_F(12), KEY_BTAB}, {-133, -134, -15}},
      {"Backspace and keypad Enter", {KEY_BACKSPACE, KEY_ENTER}, {8, 13}},
      {"keys the PC has not", {KEY_F(13), KEY_B2, KEY_SHOME, KEY_MAX + 10}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.expected) << c.what;
}

TEST(KeyDecoder, Bytes) {
  const Case cases[] = {
      {"letters, digits, blank", Bytes("aZ5 ~"), {97, 90, 53, 32, 126}},
      {"Enter Tab", {13, 9}, {13, 9}},
      {"Backspace as 127 or 8", {127, 8}, {8, 8}},
      {"Ctrl-A Ctrl-C Ctrl-J Ctrl-Z", {1, 3, 10, 26}, {1, 3, 10, 26}},
      {"Ctrl-\\ to Ctrl-_", {28, 31}, {28, 31}},
      {"Ctrl-Space is no key", {0}, {}},
      {"Esc alone", {27}, {27}},
      {"Esc twice", {27, 27}, {27, 27}},
      {"Esc then a letter", {27, 'a'}, {27, 97}},
      {"Esc then a curses key", {27, KEY_UP}, {27, -72}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.expected) << c.what;
}

// Sequences a terminal description may lack reach the decoder as bytes.
TEST(KeyDecoder, RawEscapeSequences) {
  const Case cases[] = {
      {"CSI arrows", Bytes("\033[A\033[B\033[C\033[D"), {-72, -80, -77, -75}},
      {"SS3 arrows", Bytes("\033OA\033OD"), {-72, -75}},
      {"Home End", Bytes("\033[H\033[F\033[1~\033[4~\033OH\033OF"), {-71, -79, -71, -79, -71, -79}},
      {"Ins Del PgUp PgDn", Bytes("\033[2~\033[3~\033[5~\033[6~"), {-82, -83, -73, -81}},
      {"F1-F4 as SS3", Bytes("\033OP\033OS"), {-59, -62}},
      {"F1 F5 F10 F11 F12", Bytes("\033[11~\033[15~\033[21~\033[23~\033[24~"),
       {-59, -63, -68, -133, -134}},
      {"linux console F1 F5", Bytes("\033[[A\033[[E"), {-59, -63}},
      {"Shift-Tab", Bytes("\033[Z"), {-15}},
      {"the keypad in application mode", Bytes("\033Ow\033Oq\033Op\033Oy\033Oj\033Ok\033Om\033On\033Oo\033OM"),
       {'7', '1', '0', '9', '*', '+', '-', '.', '/', 13}},
      {"unknown sequences give nothing", Bytes("\033[1;5A\033[99~\033[?1;2c"), {}},
      {"mouse reports are no keys", Bytes("\033[<0;10;5M\033[<0;10;5mx\033[M !!y"), {'x', 'y'}},
      {"a malformed mouse report", Bytes("\033[<0;10M\033[<;1;1M\033[<1;2;3;4M"), {}},
      {"an overlong sequence is swallowed", Bytes("\033[11111111111111111111111111~z"), {'z'}},
      {"a control character ends a sequence", Bytes("\033[1\r"), {13}},
      {"keys around a sequence", Bytes("a\033[Ab"), {97, -72, 98}},
      {"an unfinished sequence is dropped at the end of input", Bytes("\033[1;"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.expected) << c.what;
}

TEST(KeyDecoder, Utf8Characters) {
  const Case cases[] = {
      {"accented letters", Bytes("\xC3\xA9\xC3\xBC\xC3\x84"), {130, 129, 142}},
      {"box and block glyphs", Bytes("\xE2\x95\x94\xE2\x96\x91"), {201, 176}},
      {"a smiley is CP437 1", Bytes("\xE2\x98\xBA"), {1}},
      {"pi and the pound sign", Bytes("\xCF\x80\xC2\xA3"), {227, 156}},
      {"no CP437 glyph: euro sign, emoji", Bytes("\xE2\x82\xAC\xF0\x9F\x98\x80x"), {'x'}},
      {"a stray continuation byte", Bytes("\xA9x"), {'x'}},
      {"a character cut short", Bytes("\xC3x"), {'x'}},
      {"an overlong form", Bytes("\xC0\x80\xE0\x80\xA9x"), {'x'}},
      {"a surrogate", Bytes("\xED\xA0\x80x"), {'x'}},
      {"beyond Unicode", Bytes("\xF4\x90\x80\x80\xF8x"), {'x'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.input), c.expected) << c.what;
}

TEST(KeyDecoder, BytesAbove127MeanNothingOutsideUtf8) {
  EXPECT_EQ(Decode(Bytes("\xC3\xA9" "a\xE9"), false), std::vector<int>{97});
}

// A key's bytes may come in two reads; only an ESC at the end of the waiting
// input is decided on.
TEST(KeyDecoder, Utf8CharacterAcrossReads) {
  KeyDecoder d;
  DecodedInput out;
  d.Feed(0xC3, out);
  d.EndOfInput(out, 0);
  d.Feed(0xA9, out);
  ASSERT_EQ(out.keys.size(), 1u);
  EXPECT_EQ(out.keys[0].code, 130);
}

// The terminal is read in blocks: a block holds several keys and reports; an
// ESC that ends a block waits kEscWait for what may follow it before it is
// the Esc key.
TEST(KeyDecoder, Blocks) {
  const struct {
    const char* what;
    std::vector<std::string> blocks;  // an end of input after each
    double lastEndAt;                 // the time of a last end of input
    std::vector<int> keys;
  } cases[] = {
      {"keys, sequences and a report in one block", {"a\033[A\033OP\033[<0;1;1M\303\251\r"}, 0, {97, -72, -59, 130, 13}},
      {"an ESC that ends a block, then the rest of its sequence", {"x\033", "[B"}, 0, {'x', -80}},
      {"an ESC alone: the Esc key once the wait is over", {"\033"}, KeyDecoder::kEscWait, {27}},
      {"not before", {"\033"}, KeyDecoder::kEscWait / 2, {}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    DecodedInput out;
    for (const std::string& block : c.blocks) {
      d.Feed(std::string_view(block), out);
      d.EndOfInput(out, 0);
    }
    d.EndOfInput(out, c.lastEndAt);
    EXPECT_EQ(Codes(out), c.keys) << c.what;
  }
  KeyDecoder d;
  DecodedInput out;
  d.Feed(std::string_view("\033"), out);
  d.EndOfInput(out, 0);
  EXPECT_EQ(d.WaitMs(), 25);  // the machine looks again within the wait
}

// The sequences the terminal's description gives the table's keys come
// before the table's own reading of a sequence; forms the decoder does not
// read, and keys the table lacks, are passed over.
TEST(KeyDecoder, TerminalKeys) {
  KeyDecoder d;
  d.BindTerminalKey("\033[17~", KEY_F(5));   // elsewhere F6
  d.BindTerminalKey("\033[1;5Q", KEY_F(2));  // in no table
  d.BindTerminalKey("\033A", KEY_UP);        // not a form read here
  d.BindTerminalKey("\033[25~", KEY_F(13));  // not a key of the PC
  d.BindTerminalKey("", KEY_HOME);
  DecodedInput out;
  d.Feed(std::string_view("\033[17~\033[1;5Q\033A\033[25~\033[18~"), out);
  EndOfAllInput(d, out);
  EXPECT_EQ(Codes(out), (std::vector<int>{-63, -60, 27, 'A', -65}));
  const std::vector<int> codes = KeyDecoder::CursesCodes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), KEY_UP), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), 127), codes.end());
}

// A key or a mouse report cut in two by the reads is still one key or report,
// when its rest comes within the decoder's wait; after that the part is
// dropped, and what comes next is typed.
TEST(KeyDecoder, SequenceAcrossReads) {
  const struct {
    const char* what;
    std::string first, rest;
    double restComesAt;
    std::vector<int> keys;
    size_t mouseEvents;
  } cases[] = {
      {"an arrow key", "\033[", "A", 0.05, {-72}, 0},
      {"an SGR mouse report", "\033[<0;1", "0;5M", 0.05, {}, 1},
      {"an X10 mouse report", "\033[M ", "*%", 0.05, {}, 1},
      {"a report whose rest is late", "\033[<0;1", "0x", KeyDecoder::kRestWait, {'0', 'x'}, 0},
      {"an X10 report whose rest is late", "\033[M ", "ab", KeyDecoder::kRestWait, {'a', 'b'}, 0},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    DecodedInput out;
    for (int b : Bytes(c.first)) d.Feed(b, out);
    d.EndOfInput(out, 0);
    d.EndOfInput(out, c.restComesAt);
    for (int b : Bytes(c.rest)) d.Feed(b, out);
    EndOfAllInput(d, out);
    EXPECT_EQ(Codes(out), c.keys) << c.what;
    EXPECT_EQ(out.mouse.size(), c.mouseEvents) << c.what;
  }
}

// The terminal's mouse reports, in the X10 form (ESC [ M and three bytes of
// 32 + button, 32 + column, 32 + row) and the SGR form (ESC [ < b ; col ; row
// and M, or m for a release).
TEST(KeyDecoder, MouseReports) {
  using E = MouseEvent;
  constexpr auto L = MouseDriver::Left;
  constexpr auto R = MouseDriver::Right;
  const struct {
    const char* what;
    std::string input;
    std::vector<MouseEvent> expected;
  } cases[] = {
      {"SGR left press and release", "\033[<0;10;5M\033[<0;10;5m",
       {{E::Press, L, 5, 10}, {E::Release, L, 5, 10}}},
      {"SGR right press and release", "\033[<2;80;25M\033[<2;80;25m",
       {{E::Press, R, 25, 80}, {E::Release, R, 25, 80}}},
      {"SGR motion, without and with a button held", "\033[<35;21;11M\033[<32;22;11M",
       {{E::Motion, L, 11, 21}, {E::Motion, L, 11, 22}}},
      {"SGR beyond the screen is its edge", "\033[<35;120;40M", {{E::Motion, L, 25, 80}}},
      {"SGR with shift and control held", "\033[<20;3;4M", {{E::Press, L, 4, 3}}},
      {"SGR middle button and extra buttons only move", "\033[<1;5;6M\033[<128;7;8M",
       {{E::Motion, L, 6, 5}, {E::Motion, L, 8, 7}}},
      {"SGR wheel up and down: a move, then the notch", "\033[<64;7;8M\033[<65;9;10M",
       {{E::Motion, L, 8, 7}, {E::WheelUp, L, 8, 7}, {E::Motion, L, 10, 9}, {E::WheelDown, L, 10, 9}}},
      {"SGR wheel with control held", "\033[<81;2;3M", {{E::Motion, L, 3, 2}, {E::WheelDown, L, 3, 2}}},
      {"SGR wheel release is no notch", "\033[<64;7;8m", {{E::Motion, L, 8, 7}}},
      {"SGR wheel left and right are no notches", "\033[<66;7;8M\033[<67;7;8M",
       {{E::Motion, L, 8, 7}, {E::Motion, L, 8, 7}}},
      {"X10 wheel down", "\033[Ma%&", {{E::Motion, L, 6, 5}, {E::WheelDown, L, 6, 5}}},
      {"X10 left press", "\033[M *%", {{E::Press, L, 5, 10}}},
      {"X10 right press", "\033[M\"!!", {{E::Press, R, 1, 1}}},
      {"X10 release names no button", "\033[M#!!", {{E::Release, L, 1, 1}, {E::Release, R, 1, 1}}},
      {"X10 drag is motion", "\033[M@+&", {{E::Motion, L, 6, 11}}},
      {"X10 motion", "\033[MC4.", {{E::Motion, L, 14, 20}}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    DecodedInput out;
    for (int b : Bytes(c.input)) d.Feed(b, out);
    EndOfAllInput(d, out);
    EXPECT_EQ(out.mouse, c.expected) << c.what;
    EXPECT_TRUE(out.keys.empty()) << c.what;
  }
}
}  // namespace
