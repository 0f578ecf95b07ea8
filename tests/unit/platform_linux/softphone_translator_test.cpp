// A softphone as the dialer's modem: the dialer's Hayes commands in, the
// softphone's commands out; the softphone's events in, the modem's words out.
#include "platform/linux/softphone_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Drives the translator from both sides without a softphone or a clock. Program bytes go in
// through FromProgram and come out as JSON from TakeCommands; softphone events go in through
// FromSoftphone and come out as modem text from TakeAnswer. The caller passes the time in seconds,
// so delayed answers are tested by naming a later time. Taking empties what was waiting, which is
// why the tests take the dial command first and then look only at what follows.
SoftphoneEvent Event(std::string type, std::string param = "", std::string direction = "outgoing") {
  SoftphoneEvent e;
  e.isEvent = true;
  e.type = std::move(type);
  e.param = std::move(param);
  e.direction = std::move(direction);
  return e;
}

// A translator that has just been given "ATDT555-0102".
SoftphoneTranslator Dialling() {
  SoftphoneTranslator t;
  t.FromProgram("ATDT555-0102\r", 0);
  // Drops the dial command, which used token "1"; the next command therefore carries "2".
  t.TakeCommands();
  return t;
}
}  // namespace

TEST(HayesCommands, DialedNumberKeepsWhatSipDials) {
  // An empty number and no number differ: "ATDT" is a dial command with nothing to dial, "ATZ" is
  // no dial command at all. Commas, spaces, brackets, hyphens and W fall out, while +, * and #
  // stay, so "9,,+1 555 0102W*72#" gives "9+15550102*72#".
  const struct {
    const char* line;
    std::optional<std::string> number;
  } cases[] = {
      {"ATDT555-0102", "5550102"},
      {"atdp 1 (555) 012-0102", "15550120102"},
      {"ATDT9,,+1 555 0102W*72#", "9+15550102*72#"},
      {"ATD5550102;", "5550102"},
      {"ATDT", ""},
      {"ATZ", std::nullopt},
      {"", std::nullopt},
      {"ATH0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DialedNumber(c.line), c.number) << c.line;
}

TEST(HayesCommands, LinesEndAtCarriageReturnAndAreBounded) {
  CommandLines lines;
  EXPECT_TRUE(lines.Add("ATD").empty());
  // The carriage return after T1 completes the "ATD" kept from the call before. The line feed is
  // dropped, so the next carriage return ends an empty line, which is still reported.
  EXPECT_EQ(lines.Add("T1\r\n\rATH0\r"), (std::vector<std::string>{"ATDT1", "", "ATH0"}));
  // An overlong line is cut to MaxLine but stays one line; the excess does not turn up as further
  // commands.
  const std::vector<std::string> longLine = lines.Add(std::string(100000, '1') + "\r");
  ASSERT_EQ(longLine.size(), 1u);
  EXPECT_EQ(longLine[0].size(), CommandLines::MaxLine);
}

TEST(SoftphoneTranslator, DialCommandBecomesDial) {
  SoftphoneTranslator t;
  t.FromProgram("ATDT9,555-0102\r", 0);
  EXPECT_EQ(t.TakeCommands(), (std::vector<std::string>{R"({"command":"dial","params":"95550102","token":"1"})"}));
  EXPECT_TRUE(t.Dialling());
  EXPECT_EQ(t.TakeAnswer(0), "");  // the dialer waits for the call's outcome
}

TEST(SoftphoneTranslator, OutcomesBecomeTheModemsWords) {
  // The status code at the start of a CALL_CLOSED reason picks the word: 486, 600 and 603 are
  // busy, 408, 480 and 487 are no answer. A call closed without a reason is NO CARRIER at once,
  // and an event that says nothing about the outcome gives no text.
  const struct {
    const char* type;
    const char* param;
    const char* answer;
  } cases[] = {
      {"CALL_RINGING", "sip:5550102@127.0.0.1", "\r\nRINGING\r\n"},
      {"CALL_PROGRESS", "", "\r\nRINGING\r\n"},
      {"CALL_ESTABLISHED", "", "\r\nVCON\r\n"},
      {"CALL_CLOSED", "486 Rejected", "\r\nBUSY\r\n"},
      {"CALL_CLOSED", "600 Busy Everywhere", "\r\nBUSY\r\n"},
      {"CALL_CLOSED", "603 Decline", "\r\nBUSY\r\n"},
      {"CALL_CLOSED", "408 Request Timeout", "\r\nNO ANSWER\r\n"},
      {"CALL_CLOSED", "480 Temporarily Unavailable", "\r\nNO ANSWER\r\n"},
      {"CALL_CLOSED", "487 Request Terminated", "\r\nNO ANSWER\r\n"},
      {"CALL_CLOSED", "", "\r\nNO CARRIER\r\n"},
      {"CALL_RTCP", "audio", ""},
  };
  for (const auto& c : cases) {
    // A new translator for each row, because an outcome such as CALL_CLOSED ends the dialling.
    SoftphoneTranslator t = Dialling();
    t.FromSoftphone(Event(c.type, c.param), 1);
    EXPECT_EQ(t.TakeAnswer(1), c.answer) << c.type << " " << c.param;
  }
}

TEST(SoftphoneTranslator, OtherFailureShowsItsReasonBeforeNoCarrier) {
  SoftphoneTranslator t = Dialling();
  t.FromSoftphone(Event("CALL_CLOSED", "404 Not Found"), 10);
  EXPECT_EQ(t.TakeAnswer(10), "\r\n404 Not Found\r\n");
  // The reason came at 10 and stays readable for two seconds, so NO CARRIER is due at 12 and is
  // still held back at 11.9.
  EXPECT_EQ(t.NextDue(), 12);
  EXPECT_EQ(t.TakeAnswer(11.9), "");
  EXPECT_EQ(t.TakeAnswer(12), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(t.Dialling());
}

TEST(SoftphoneTranslator, RefusedDialFailsAsACall) {
  SoftphoneTranslator t = Dialling();
  SoftphoneEvent refused;
  refused.isResponse = true;
  // The token that the dial command carried in Dialling().
  refused.token = "1";
  refused.data = "Invalid argument";
  t.FromSoftphone(refused, 0);
  // Nothing was taken at 0, so by ReasonShown both texts are due and one call returns them in
  // order.
  EXPECT_EQ(t.TakeAnswer(SoftphoneTranslator::ReasonShown), "\r\nInvalid argument\r\n\r\nNO CARRIER\r\n");
}

TEST(SoftphoneTranslator, RingingIsSaidOnce) {
  SoftphoneTranslator t = Dialling();
  t.FromSoftphone(Event("CALL_PROGRESS"), 0);
  t.FromSoftphone(Event("CALL_RINGING"), 0);
  // Both events stand for the same word, so the second adds nothing.
  EXPECT_EQ(t.TakeAnswer(0), "\r\nRINGING\r\n");
}

TEST(SoftphoneTranslator, HangUpsAndTheLoneCarriageReturn) {
  // Token "2", since the dial command took "1".
  const std::string hangup = R"({"command":"hangup","params":"","token":"2"})";
  // A lone carriage return sends the softphone nothing in either state. ATH0 hangs up except in
  // the last row: once Ending() has been called, an answered call is left alone and only an
  // unanswered one is hung up.
  const struct {
    const char* name;
    bool answered;
    bool ending;
    const char* writes;
    std::vector<std::string> commands;
  } cases[] = {
      {"lone CR while dialling", false, false, "\r", {}},
      {"lone CR once answered", true, false, "\r", {}},
      {"HANGUP while dialling", false, false, "ATH0\r", {hangup}},
      {"HANGUP once answered", true, false, "ATH0\r", {hangup}},
      {"ending while dialling", false, true, "ATH0\r", {hangup}},
      {"ending once answered", true, true, "ATH0\r", {}},
  };
  for (const auto& c : cases) {
    SoftphoneTranslator t = Dialling();
    if (c.answered) t.FromSoftphone(Event("CALL_ESTABLISHED"), 0);
    // Has to come before the ATH0 below, whose meaning it changes.
    if (c.ending) t.Ending();
    t.FromProgram(c.writes, 0);
    EXPECT_EQ(t.TakeCommands(), c.commands) << c.name;
  }
}

TEST(SoftphoneTranslator, ClosedAfterOurHangUpSaysNothing) {
  SoftphoneTranslator t = Dialling();
  t.FromProgram("ATH0\r", 0);
  EXPECT_EQ(t.TakeAnswer(0), "\r\nOK\r\n");
  t.FromSoftphone(Event("CALL_CLOSED", "Connection reset by user"), 0);
  // Time 100 is far past ReasonShown, so this rules out a delayed NO CARRIER as well as the reason
  // text.
  EXPECT_EQ(t.TakeAnswer(100), "");
}

TEST(SoftphoneTranslator, IncomingCallIsRingWithCallerId) {
  SoftphoneTranslator t;
  SoftphoneEvent e = Event("CALL_INCOMING", "", "incoming");
  e.peerUri = "sip:+15550120102@192.0.2.1;user=phone";
  // The ESC byte in the caller's name comes out as "?", so the name cannot start a terminal
  // control sequence; the rest of it is kept.
  e.peerDisplayName = "Bob \x1b[2J Baker";
  t.FromSoftphone(e, 0);
  EXPECT_EQ(t.TakeAnswer(0), "\r\nRING\r\n\r\nNMBR = +15550120102\r\nNAME = Bob ?[2J Baker\r\n");
  EXPECT_TRUE(t.TakeCommands().empty());  // never answered here
  e.peerUri = "sip:anonymous@anonymous.invalid";
  // Without a display name the NAME line is left out, not printed empty.
  e.peerDisplayName = "";
  t.FromSoftphone(e, 0);
  EXPECT_EQ(t.TakeAnswer(0), "\r\nRING\r\n\r\nNMBR = anonymous\r\n");
}

TEST(SoftphoneTranslator, CallerOfUri) {
  // The caller is what stands between the scheme, in either case, and the first "@" or ";".
  // Hyphens stay, unlike in a dialled number.
  EXPECT_EQ(CallerOfUri("sip:5550102@127.0.0.1:5072"), "5550102");
  EXPECT_EQ(CallerOfUri("SIPS:+1555@host"), "+1555");
  EXPECT_EQ(CallerOfUri("tel:555-0102;phone-context=x"), "555-0102");
  EXPECT_EQ(CallerOfUri(""), "");
}
