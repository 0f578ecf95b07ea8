// Caller ID lines between the RINGs, and numbers matched by their last digits.
#include "formats/caller_id.h"

#include <gtest/gtest.h>

// Withheld and out-of-area calls are expected to give the same empty number as a call without
// caller ID, so these two fields cannot tell the three apart.
TEST(CallerIdReader, FormattedAndUnformattedForms) {
  const struct {
    const char* name;
    const char* bytes;
    const char* number;
    const char* callerName;
  } cases[] = {
      {"formatted", "\r\nRING\r\n\r\nDATE = 0103\r\nTIME = 2117\r\nNMBR = 5550102\r\nNAME = BAKER BOB\r\n\r\nRING\r\n",
       "5550102", "BAKER BOB"},
      {"formatted with separators", "RING\r\nNMBR=+1 555-012-0102\r\n", "+1 555-012-0102", ""},
      {"withheld", "RING\r\nNMBR = P\r\nNAME = P\r\n", "", ""},
      {"out of area", "RING\r\nNMBR = O\r\n", "", ""},
      {"no caller ID", "RING\r\n\r\nRING\r\n", "", ""},
      // Single message: date and time 01031234, then the number.
      {"unformatted single", "MESG = 04 12 3031303331323334 35353530313032 00\r\n", "5550102", ""},
      // Multiple message: date and time, number, name.
      {"unformatted multiple",
       "MESG = 80 1D 01083031303331323334 0207353535303130320708424F4220424B4552 00\r\n", "5550102",
       "BOB BKER"},
      {"a control character in the name", "NMBR = 1\r\nNAME = A\x1b[2JB\r\n", "1", "A[2JB"},
  };
  for (const auto& c : cases) {
    // A fresh reader for each case, since a reader carries its unfinished line and its call from
    // one Add to the next.
    CallerIdReader r;
    EXPECT_TRUE(r.Add(c.bytes, 0)) << c.name;
    EXPECT_EQ(r.Call().number, c.number) << c.name;
    EXPECT_EQ(r.Call().name, c.callerName) << c.name;
  }
}

TEST(CallerIdReader, OtherLinesAreNoNewsAndANewCallForgetsTheLast) {
  CallerIdReader r;
  EXPECT_FALSE(r.Add("\r\nOK\r\nMESG = zz\r\nNMBRX\r\n", 0));
  // The unfinished text is held back: "555" here and "0102" in the next Add join into 5550102.
  EXPECT_FALSE(r.Add("NMBR = 555", 1));  // the line has not ended yet
  EXPECT_TRUE(r.Add("0102\r\nRING\r\n", 2));
  EXPECT_TRUE(r.Rang());
  EXPECT_EQ(r.Call().number, "5550102");
  // The last news came at time 2, so this RING is one past CallGap and starts a new call with no
  // number.
  EXPECT_TRUE(r.Add("RING\r\n", 2 + CallerIdReader::CallGap + 1));
  EXPECT_EQ(r.Call().number, "");
}

TEST(CallerIdMatch, LastDigits) {
  EXPECT_EQ(DigitsOf("+1 (555) 012-0102"), "15550120102");
  EXPECT_EQ(CommonDigitTail("15550120102", "1-555-0120102"), 11u);
  // Counting runs from the end over digits alone and stops when the shorter number runs out: 7 of
  // the 8.
  EXPECT_EQ(CommonDigitTail("5550102", "1-555-0102  "), 7u);
  // The final digits 2 and 3 differ, so the equal digits before them count for nothing.
  EXPECT_EQ(CommonDigitTail("5550102", "555-0103"), 0u);
  EXPECT_EQ(CommonDigitTail("", "555"), 0u);
}
