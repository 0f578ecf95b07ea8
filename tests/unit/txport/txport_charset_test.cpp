// CP437 and UTF-8 both ways, the closest CP437 character, and messages made
// safe for a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "txport/charset.h"

namespace {

using txport::Utf8ToCp437;

TEST(Charset, Cp437ToUtf8) {
  EXPECT_EQ(txport::Cp437ToUtf8("Abc"), "Abc");
  // The explicit length of 4 keeps the leading NUL, which would end a plain literal. That byte
  // becomes a blank, so it can't be converted back, while 1, 0x1B and 0x7F become their CP437
  // pictures rather than control characters.
  EXPECT_EQ(txport::Cp437ToUtf8(std::string("\0\x01\x1b\x7f", 4)), " \u263A\u2190\u2302");
  EXPECT_EQ(txport::Cp437ToUtf8("\x82\x81\xE1\xFF"), "\u00E9\u00FC\u00DF\u00A0");
}

TEST(Charset, Utf8ToCp437) {
  struct {
    const char* name;
    std::string utf8;
    std::string cp437;
    // Substitutions in order of first appearance, and empty when nothing was lost. A composed
    // accent or a dropped byte-order mark is not reported.
    std::vector<std::string> replaced;
  } cases[] = {
      {"ASCII", "Smith, John", "Smith, John", {}},
      {"a letter CP437 has", "Andr\u00E9 M\u00FCller", "Andr\x82 M\x81ller", {}},
      {"the pictures of the control bytes", "\u263A\u2190\u2302", "\x01\x1b\x7f", {}},
      {"a letter that loses its accent", "\u0141ukasz D\u0151ry", "Lukasz Dory", {"\u0141 as L", "\u0151 as o"}},
      {"each replacement once", "\u0151\u0151", "oo", {"\u0151 as o"}},
      {"curly quotes and a dash", "\u201CHi\u201D \u2013 it\u2019s", "\"Hi\" - it's",
       {"\u201C as \"", "\u201D as \"", "\u2013 as -", "\u2019 as '"}},
      {"a combining accent CP437 has composed", "e\u0301", "\x82", {}},
      {"a combining accent CP437 lacks dropped", "o\u030B", "o", {"o\u030B as o"}},
      {"a control character", "a\tb", "a b", {"U+0009 as a blank"}},
      {"no close character", "\u6F22", "?", {"\u6F22 as ?"}},
      {"a byte-order mark", "\uFEFFx", "x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const txport::Cp437Text t = Utf8ToCp437(c.utf8);
    EXPECT_EQ(t.text, c.cp437);
    EXPECT_EQ(t.replaced, c.replaced);
  }
}

TEST(Charset, ValidUtf8AndOtherSets) {
  EXPECT_TRUE(txport::IsValidUtf8("plain \u00E9 \U0001F600"));
  EXPECT_FALSE(txport::IsValidUtf8("\xC0\x80"));          // overlong
  EXPECT_FALSE(txport::IsValidUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(txport::IsValidUtf8("\xE9t\xE9"));         // Latin-1
  EXPECT_FALSE(txport::IsValidUtf8("\xE2\x82"));          // cut short
  std::string utf8;
  ASSERT_TRUE(txport::ToUtf8("ISO-8859-1", "Andr\xE9", utf8));
  EXPECT_EQ(utf8, "Andr\u00E9");
  // An unknown set name and bytes that are malformed in a known set both give false, so the caller
  // sees one kind of failure.
  EXPECT_FALSE(txport::ToUtf8("NO-SUCH-SET", "x", utf8));
  EXPECT_FALSE(txport::ToUtf8("UTF-8", "\xE9", utf8));
}

TEST(Charset, TerminalSafe) {
  // Only the escape byte itself is replaced, so "[31m" stays as plain text. A stray Latin-1 byte
  // also becomes a question mark, and so does U+009B, which is well-formed UTF-8 but a control
  // character.
  EXPECT_EQ(txport::TerminalSafe("a\x1b[31mred\x07 \xE9 \u00E9 \u009B"), "a?[31mred? ? \u00E9 ?");
}

}  // namespace
