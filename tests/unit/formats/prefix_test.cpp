// Prefix expansion: cleaning the number, the letters A to J in either case,
// and the scan-length rule of each letter's pass.
#include <gtest/gtest.h>

#include <string>

#include "formats/prefix.h"

namespace {

TEST(ApplyPrefix, CleansAndExpands) {
  struct {
    const char* name;
    std::string phone;
    PrefixTexts prefixes;  // entries 1 to 10 for A to J
    std::string want;
  } cases[] = {
      {"empty", "", {}, ""},
      {"only blanks and control characters", std::string("\x01\x02\x1f  ", 5), {}, ""},
      {"a zero byte and blanks at the front", std::string("\0  A555 12", 10), {"", "9"}, "9555 12"},
      {"blanks inside stay", "  555 1212  ", {}, "555 1212"},
      {"a control character inside stays", "555\x01" "1", {}, "555\x01" "1"},
      {"a CP437 letter at the front is no control character", "\xe4" "5", {}, "\xe4" "5"},
      {"outside line and comma", "A5551234", {"", "9,"}, "9,5551234"},
      {"lower case letter", "b555-1212", {"", "", "1-800-"}, "1-800-555-1212"},
      {"empty prefix removes its letter", "A5551212", {}, "5551212"},
      {"letters need not be at the front", "9,A555", {"", "1"}, "9,1555"},
      {"only A to J", "555 EXT 12", {"", "", "", "", "", ","}, "555 ,XT 12"},
      {"K is no prefix letter", "K5", {"", "1"}, "K5"},
      // The scan of A covers the three characters the number had when it began:
      // the second A was pushed beyond them.
      {"pushed beyond the scan", "AxA", {"", "12345"}, "12345xA"},
      {"prefix holding its own letter", "A", {"", "1A"}, "1A"},
      // With an empty prefix, the character moving into the letter's place is
      // not looked at in that scan.
      {"two adjacent letters, empty prefix", "AA5", {}, "A5"},
      {"prefix holding a later letter", "A5", {"", "C1", "", "9"}, "915"},
      {"prefix holding an earlier letter", "C5", {"", "9", "", "A1"}, "A15"},
      {"every letter", "abcdefghij", {"", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "0123456789"},
  };
  for (const auto& c : cases) {
    std::string phone = c.phone;
    ApplyPrefix(c.prefixes, phone);
    EXPECT_EQ(phone, c.want) << c.name;
  }
}

}  // namespace
