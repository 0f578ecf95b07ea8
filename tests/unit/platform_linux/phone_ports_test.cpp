// A mobile-network modem as the dialer's voice modem, and a dial command.
#include "platform/linux/gsm_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/linux/command_port.h"
#include "support/temp_dir.h"

namespace {
// What the port says within a few seconds, once it says anything.
std::string AnswerOf(CommandPort& port) {
  // Tries 300 times with 10 ms between, so about three seconds before giving up with an empty
  // string, which fails the caller's comparison instead of hanging. The first non-empty read is
  // returned as it is; later pieces are not gathered.
  for (int i = 0; i < 300; ++i) {
    const std::string got = port.Read();
    if (!got.empty()) return got;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}
}  // namespace

// The semicolon goes in before the carriage return, and a command that already ends in one gets no
// second. Writes that do not dial pass unchanged.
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

// Only the number survives from a +CLIP line; its type and name are dropped. "X+COLP:" stays as it
// is because the prefix has to begin the line.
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
  for (const auto& c : cases) {
    // A new translator for each case, since it keeps an unfinished line from one call to the next.
    GsmTranslator t;
    EXPECT_EQ(t.FromModem(c.from), c.read) << c.from;
  }
}

TEST(GsmTranslator, HoldsOnlyALineThatMayStillBeTranslated) {
  GsmTranslator t;
  // "+CO" may still grow into "+COLP:", so it is held while the line end before it goes out.
  EXPECT_EQ(t.FromModem("\r\n+CO"), "\r\n");
  // The held "+CO" and "LP:" make one +COLP line, read as VCON. "BU" can begin no translated line,
  // so it passes before its end arrives.
  EXPECT_EQ(t.FromModem("LP: \"1\"\r\nBU"), "VCON\r\nBU");
  EXPECT_EQ(t.FromModem("SY\r\n"), "SY\r\n");
}

TEST(CommandWords, SplitsWithoutAShell) {
  // Quotes are removed and join what touches them: "a b"c is the single word a bc.
  EXPECT_EQ(CommandWords("kdeconnect-cli  -n 'My phone' --x \"a b\"c"),
            (std::vector<std::string>{"kdeconnect-cli", "-n", "My phone", "--x", "a bc"}));
  EXPECT_EQ(CommandWords("a;rm -rf $HOME"), (std::vector<std::string>{"a;rm", "-rf", "$HOME"}));
  EXPECT_TRUE(CommandWords("  ").empty());
}

TEST(CommandPort, RunsTheCommandWithTheNumberAsItsLastArgument) {
  TempDir dir;
  // The command writes its arguments, one a line (the file whole at once),
  // then fails when told to.
  dir.Write("dial", "#!/bin/sh\nd=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$d/args.new\"\nmv \"$d/args.new\" \"$d/args\"\n"
                    "[ \"$1\" = fail ] && exit 3\nexit 0\n");
  ASSERT_EQ(chmod(dir.File("dial").c_str(), 0755), 0);
  const struct {
    const char* commandText;
    // The dialed 9,555-0101 arrives as 95550101, without comma and hyphen.
    const char* args;
    const char* answer;
  } cases[] = {
      {"'a b' $HOME;x", "a b\n$HOME;x\n95550101\n", ""},
      {"fail", "fail\n95550101\n", "\r\nDial command failed\r\n"},
  };
  for (const auto& c : cases) {
    // A file left by the case before would end the wait below at once.
    unlink(dir.File("args").c_str());
    CommandPort port(dir.File("dial") + " " + c.commandText);
    ASSERT_EQ(port.Open("COM1:1200"), 0);
    EXPECT_EQ(port.Write("ATZ\r"), 0);
    EXPECT_EQ(port.Write("ATDT9,555-0101\r"), 0);
    for (int i = 0; i < 300 && !dir.Exists("args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dir.Read("args"), c.args) << c.commandText;
    // A failure text is polled for, as the command exits only after its arguments appear.
    EXPECT_EQ(*c.answer ? AnswerOf(port) : port.Read(), c.answer) << c.commandText;
  }
}

TEST(CommandPort, AMissingCommandSaysSo) {
  CommandPort port("/nonexistent/dial-on-phone");
  ASSERT_EQ(port.Open("COM1:1200"), 0);
  port.Write("ATDT5550102\r");
  // Opening succeeds without the command; its absence shows only after dialing.
  EXPECT_EQ(AnswerOf(port), "\r\nDial command not found: /nonexistent/dial-on-phone\r\n");
  EXPECT_EQ(CommandPort("  ").Open("COM1:1200"), 68);
}
