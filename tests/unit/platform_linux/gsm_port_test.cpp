// A mobile-network modem as the dialer's voice modem, and a dial command.
#include "platform/linux/gsm_port.h"

#include <gtest/gtest.h>

#include "platform/linux/command_port.h"

// Only a line starting with ATD changes, gaining a semicolon before its carriage return unless one
// is already there. The +++ has no carriage return and passes as it is.
TEST(GsmTranslator, DialCommandsGetTheVoiceSemicolon) {
  const struct {
    const char* write;
    const char* sent;
  } cases[] = {
      {"ATDT555-0102\r", "ATDT555-0102;\r"},
      {"ATD5550102;\r", "ATD5550102;\r"},
      {"ATZ\r", "ATZ\r"},
      {"\r", "\r"},
      {"ATH0\r", "ATH0\r"},
      {"+++", "+++"},
  };
  for (const auto& c : cases) EXPECT_EQ(GsmTranslator::ToModem(c.write), c.sent) << c.write;
}

TEST(GsmTranslator, AnswerAndCallerBecomeTheVoiceModemsWords) {
  const struct {
    const char* from;
    const char* read;
  } cases[] = {
      {"\r\nOK\r\n", "\r\nOK\r\n"},
      {"\r\n+COLP: \"+15550102\",145\r\n", "\r\nVCON\r\n"},
      {"\r\nRING\r\n\r\n+CLIP: \"5550102\",129,,,\"Bob\"\r\n", "\r\nRING\r\n\r\nNMBR = 5550102\r\n"},
      {"\r\nNO CARRIER\r\n", "\r\nNO CARRIER\r\n"},
      {"X+COLP:\r\n", "X+COLP:\r\n"},
  };
  // Each case needs its own translator, since an unfinished line is kept from one call to the
  // next.
  for (const auto& c : cases) {
    GsmTranslator t;
    EXPECT_EQ(t.FromModem(c.from), c.read) << c.from;
  }
}

TEST(GsmTranslator, HoldsOnlyALineThatMayStillBeTranslated) {
  GsmTranslator t;
  // The +CO may still become +COLP, so it is held back. LP completes it to VCON, while BU can
  // begin no translated line and passes at once.
  EXPECT_EQ(t.FromModem("\r\n+CO"), "\r\n");
  EXPECT_EQ(t.FromModem("LP: \"1\"\r\nBU"), "VCON\r\nBU");
  EXPECT_EQ(t.FromModem("SY\r\n"), "SY\r\n");
}

TEST(CommandWords, SplitsWithoutAShell) {
  // Quotes join what they enclose to the text touching them, so "a b"c is one word.
  EXPECT_EQ(CommandWords("kdeconnect-cli  -n 'My phone' --x \"a b\"c"),
            (std::vector<std::string>{"kdeconnect-cli", "-n", "My phone", "--x", "a bc"}));
  EXPECT_EQ(CommandWords("a;rm -rf $HOME"), (std::vector<std::string>{"a;rm", "-rf", "$HOME"}));
  EXPECT_TRUE(CommandWords("  ").empty());
}
