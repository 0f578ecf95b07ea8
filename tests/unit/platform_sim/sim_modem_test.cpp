// The simulated machine's modem: its answers, and when they arrive on the
// virtual clock.
#include "platform/sim/sim_modem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.h"
#include "platform/sim/sim_machine.h"

namespace {

// Runs the simulated modem against a virtual clock that moves only when a test ticks it, so delays
// of seconds are exact and cost no real time. Bytes given to Write are echoed and answered
// according to the modem's state, and Read takes what is due by the clock's present time. Dial
// outcomes come from answers queued with OnDial, or else from a rule on the number. The last two
// tests leave the fixture aside and check the rule parser and the modem core directly, the core
// with times passed as arguments.
class SimModemTest : public ::testing::Test {
 protected:
  SimModemTest() : modem(clock) {
    clock.Set(5, 19, 1991, 10, 0, 0);
    EXPECT_EQ(modem.Open("COM1:1200 ,,,,OP6000"), 0);
  }
  // Lets virtual time pass, tick by tick as the machine's idle wait does.
  void Pass(double seconds) {
    // Rounds to whole ticks, so the tests keep a margin around each due time instead of hitting it
    // exactly.
    for (int i = std::lround(seconds * Clock::TicksPerSecond); i > 0; --i) clock.Tick();
  }
  // What arrives within the given time.
  std::string ReadFor(double seconds) {
    // Takes what is already waiting before the first tick, then reads after each tick, so the
    // result also holds earlier unread bytes.
    std::string got = modem.Read();
    for (int i = std::lround(seconds * Clock::TicksPerSecond); i > 0; --i) {
      clock.Tick();
      got += modem.Read();
    }
    return got;
  }
  // Declared before modem, because members are built in this order and modem's constructor is
  // given the clock.
  SimClock clock;
  SimModem modem;
};

TEST_F(SimModemTest, EchoesCommandsAndAnswersOk) {
  // In order: each line is sent, and its answer is there at once.
  struct Case {
    // The rows share one modem and depend on each other. ATV0 is not echoed because ATE0 came
    // before it, and ATZ is answered in words although ATQ1 had silenced results: the reset takes
    // effect before the answer, but too late for its own echo.
    const char* sent;
    const char* answer;
  } cases[] = {
      {"ATE1Q0V1X6\r", "ATE1Q0V1X6\r\r\nOK\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},  // E0 is echoed itself, then echo stops
      {"AT\r", "\r\nOK\r\n"},
      {"ATV0\r", "0\r"},                    // results as digits
      {"ATQ1\r", ""},                        // no results
      {"ATZ\r", "\r\nOK\r\n"},             // echo and words again
      {"ATS7=45\r", "ATS7=45\r\r\nOK\r\n"},
      {"AT$\r", "AT$\r\r\nERROR\r\n"},
      {"hello\r", "hello\r"},               // not a command: echoed, not answered
      {"AT\b\bATH0\r", "AT\b\bATH0\r\r\nOK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    ASSERT_EQ(modem.Write(c.sent), 0);
    EXPECT_EQ(modem.Read(), c.answer);
  }
  EXPECT_EQ(modem.Read(), "");
  // Lines keeps what was sent, backspaces included, although the modem obeyed the edited command
  // ATH0. Text that is no command is listed too.
  EXPECT_EQ(modem.Lines(), (std::vector<std::string>{"ATE1Q0V1X6", "ATE0", "AT", "ATV0", "ATQ1", "ATZ",
                                                      "ATS7=45", "AT$", "hello", "AT\b\bATH0"}));
}

TEST_F(SimModemTest, DialAnswersArriveWhenTheirTimeHasCome) {
  // A scripted outcome, or none for the default rules by the last digit.
  struct Case {
    // With no outcome given, the last digit decides: 1 is busy, 2 rings, 3 connects and 9 finds no
    // carrier.
    const char* number;
    const char* outcome;
    double delay;
    const char* answer;
  } cases[] = {
      {"5551234", "BUSY", 2, "BUSY"},
      {"5551234", "NO CARRIER", 5, "NO CARRIER"},
      {"5551234", "NODIALTONE", 1, "NO DIALTONE"},
      {"5551234", "CONNECT", 3, "CONNECT"},
      {"5551234", "NO ANSWER", 0.5, "NO ANSWER"},
      {"5551234", "RINGING", 4, "RINGING"},
      {"555-1231", nullptr, 2, "BUSY"},
      {"5552", nullptr, 2, "RINGING"},
      {"5553", nullptr, 3, "CONNECT"},
      {"5559", nullptr, 5, "NO CARRIER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " " + (c.outcome ? c.outcome : "(default)"));
    // Each row needs its own modem, since RINGING and CONNECT leave it dialing or online, where
    // the next ATDT would not be read as a command.
    SimModem m(clock);
    m.Open("COM1:1200 ,,,,OP6000");
    if (c.outcome) m.OnDial(c.outcome, c.delay);
    std::string dial = std::string("ATDT") + c.number + "\r";
    ASSERT_EQ(m.Write(dial), 0);
    EXPECT_EQ(m.Read(), dial);  // the echo at once
    // Stops 0.2 s short of the answer; the 0.3 s below then end 0.1 s past it. For the delay of
    // 0.5 that means silence at 0.3 and the answer by 0.6.
    Pass(c.delay - 0.2);
    EXPECT_EQ(m.Read(), "");
    Pass(0.3);
    EXPECT_EQ(m.Read(), std::string("\r\n") + c.answer + "\r\n");
  }
}

TEST_F(SimModemTest, SilenceAnswersNothing) {
  // An empty outcome is a call that never reports: only the echo comes back, and the modem goes on
  // dialing.
  modem.OnDial("", 0);
  modem.Write("ATDT5551234\r");
  EXPECT_EQ(ReadFor(120), "ATDT5551234\r");
  EXPECT_EQ(modem.Core().state(), hayes::Modem::State::Dialing);
}

TEST_F(SimModemTest, ScriptedDialsComeFirstThenTheRule) {
  std::vector<std::string> numbers;
  // Asked only when no scripted dial is left, so the first number never reaches it.
  modem.dialRule = [&](const std::string& number) {
    numbers.push_back(number);
    return std::vector<SimModem::Answer>{{"NO ANSWER", 1}};
  };
  modem.OnDial("BUSY", 1);
  modem.Write("ATDP5551234\r");
  EXPECT_NE(ReadFor(1.2).find("BUSY"), std::string::npos);
  // The first dial has ended with BUSY by now; while it was still running, these bytes would abort
  // it.
  modem.Write("ATDT9,555-0000\r");
  EXPECT_NE(ReadFor(1.2).find("NO ANSWER"), std::string::npos);
  // The rule gets the number without the ATDT, but with its comma and hyphen.
  EXPECT_EQ(numbers, std::vector<std::string>{"9,555-0000"});
}

TEST_F(SimModemTest, RingingRepeatsUntilAByteAbortsTheDial) {
  modem.OnDial("RINGING", 1);
  modem.Write("ATE0\rATDT5551234\r");
  // Discards the echo and OK of ATE0. The dial command in the same Write is already free of echo.
  modem.Read();
  EXPECT_EQ(ReadFor(1.1), "\r\nRINGING\r\n");
  // This covers 1.1 to 7.1 s after the dial, in which the ringing comes exactly once more.
  EXPECT_EQ(ReadFor(6), "\r\nRINGING\r\n");
  // The lone carriage return that stops the dialing: not echoed, NO CARRIER.
  modem.Write("\r");
  EXPECT_EQ(modem.Read(), "\r\nNO CARRIER\r\n");
  // Long enough for several more rings, so the abort has stopped the repeats too.
  EXPECT_EQ(ReadFor(20), "");
  EXPECT_EQ(modem.Core().state(), hayes::Modem::State::Command);
}

TEST_F(SimModemTest, SeveralAnswersToOneDial) {
  // Both delays count from the dial, not from each other: CONNECT is due at 3 s, and the reads
  // below end at 1.1 and 3.1 s.
  modem.OnDial({{"RINGING", 1}, {"CONNECT", 3}});
  modem.Write("ATE0\rATDT5551234\r");
  modem.Read();
  EXPECT_EQ(ReadFor(1.1), "\r\nRINGING\r\n");
  EXPECT_EQ(ReadFor(2), "\r\nCONNECT\r\n");
  EXPECT_EQ(modem.Core().state(), hayes::Modem::State::Online);
}

TEST_F(SimModemTest, EscapeNeedsTheGuardTimes) {
  modem.OnDial("CONNECT", 1);
  modem.Write("ATE0\rATDT5551234\r");
  ReadFor(1.1);
  // Data on line is neither echoed nor answered; "+++" right after it is data.
  modem.Write("hello+++");
  EXPECT_EQ(ReadFor(3), "");
  EXPECT_EQ(modem.Core().state(), hayes::Modem::State::Online);
  // "+++" followed by a byte within the guard time is data too.
  modem.Write("+++");
  Pass(0.5);
  modem.Write("x");
  EXPECT_EQ(ReadFor(3), "");
  // Silence, "+++", silence: command mode and OK; then ATH0 is a command.
  modem.Write("+++");
  // The 3 s of silence just before served as the first guard time. The second runs from the "+++":
  // nothing at 0.9 s, OK by 1.1 s.
  EXPECT_EQ(ReadFor(0.9), "");
  EXPECT_EQ(ReadFor(0.2), "\r\nOK\r\n");
  modem.Write("ATH0\r");
  EXPECT_EQ(modem.Read(), "\r\nOK\r\n");
}

TEST_F(SimModemTest, InjectedBytesAndTimesAcrossMidnight) {
  // One second before midnight, so the dial's answer falls due at 00:00:01 and the injected text
  // at 00:00:02. Both due times are smaller than the time of day at which they were set.
  clock.Set(5, 19, 1991, 23, 59, 59);
  modem.Inject("RING\r\n");
  modem.InjectAfter(3, "later");
  EXPECT_EQ(modem.Read(), "RING\r\n");
  modem.OnDial("BUSY", 2);
  modem.Write("ATE0\rATDT5551234\r");
  modem.Read();
  EXPECT_EQ(ReadFor(1.8), "");
  EXPECT_EQ(ReadFor(0.4), "\r\nBUSY\r\n");
  EXPECT_EQ(ReadFor(1), "later");
  // About 3.2 s have passed, so a small time of day proves that the clock wrapped.
  EXPECT_LT(clock.TimeOfDay(), 10);
}

TEST_F(SimModemTest, FailedOpensAndWrites) {
  SimModem m(clock);
  // The result depends on the text given to Open, so one modem can refuse COM1 and accept COM2.
  m.openResult = [](const std::string& text) { return text.rfind("COM1", 0) == 0 ? err::DeviceUnavailable : 0; };
  EXPECT_EQ(m.Write("AT\r"), err::BadFileNumber);  // not open
  EXPECT_EQ(m.Open("COM1:1200 ,,,,OP6000"), err::DeviceUnavailable);
  EXPECT_FALSE(m.IsOpen());
  EXPECT_EQ(m.Open("COM2:1200 ,,,,OP6000"), 0);
  EXPECT_TRUE(m.IsOpen());
  // Refused opens are recorded as well.
  EXPECT_EQ(m.Opens(), (std::vector<std::string>{"COM1:1200 ,,,,OP6000", "COM2:1200 ,,,,OP6000"}));
  m.writeError = err::DeviceTimeout;
  EXPECT_EQ(m.Write("ATH0\r"), err::DeviceTimeout);
  // A failed write leaves no trace: nothing counts as sent and nothing is echoed or answered.
  EXPECT_EQ(m.Sent(), "");
  EXPECT_EQ(m.Read(), "");
  m.writeError = 0;
  m.Write("ATDT1");
  m.Write("23\r");
  // Each successful call is kept as its own piece, even when two of them make up one command; the
  // two failed writes are missing.
  EXPECT_EQ(m.Writes(), (std::vector<std::string>{"ATDT1", "23\r"}));
  m.Close();
  // The echo of ATDT123 was still unread, and closing drops it.
  EXPECT_EQ(m.Read(), "");
}

TEST(DialRules, ParseAndLookUp) {
  struct Case {
    // The form is digits, "=", an outcome and an optional ":seconds", which counts as 0 when left
    // out. Quotes allow free text and stay part of the outcome, but empty quotes are refused, as
    // are negative or non-numeric seconds.
    const char* text;
    bool ok;
    const char* suffix;
    const char* outcome;
    double seconds;
  } cases[] = {
      {"1=BUSY:2", true, "1", "BUSY", 2},
      {"55=SILENT", true, "55", "SILENT", 0},
      {"12=NODIALTONE:1.5", true, "12", "NODIALTONE", 1.5},
      {"4=no answer", true, "4", "no answer", 0},
      {"5=\"RINGING NOW\":1", true, "5", "\"RINGING NOW\"", 1},
      {"=BUSY", false, "", "", 0},
      {"7=FOO", false, "", "", 0},
      {"7=\"\"", false, "", "", 0},
      {"x=BUSY", false, "", "", 0},
      {"1=", false, "", "", 0},
      {"1=BUSY:abc", false, "", "", 0},
      {"1=BUSY:-1", false, "", "", 0},
      {"BUSY", false, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    hayes::DialRuleEntry r;
    ASSERT_EQ(hayes::ParseRule(c.text, r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.suffix, c.suffix);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.seconds, c.seconds);
  }
  // The given rules come before the defaults, in their order.
  std::vector<hayes::DialRuleEntry> rules = {{"41", "NODIALTONE", 1}, {"1", "SILENT", 0}};
  // The number ends in both "41" and "1"; the rule listed first wins.
  auto a = hayes::LookUp(rules, "555-1241");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "NO DIALTONE");
  // SILENT gives an empty list, and it also keeps the default BUSY for a final 1 from applying.
  EXPECT_TRUE(hayes::LookUp(rules, "5551").empty());
  // No given rule fits a final 2, so the default ringing applies, with its repeat.
  EXPECT_EQ(hayes::LookUp(rules, "5552").at(0).repeat, hayes::RingPeriod);
}

}  // namespace

TEST(GsmModem, VoiceCallsAnswerOkAtOnceAndTheOutcomeLater) {
  // The semicolon marks a voice call: OK comes at once and the outcome follows by itself. Ringing
  // is not reported, and an answered call is announced by +COLP with the number. Without the
  // semicolon the dial fails at once, and the rule's BUSY never follows.
  const struct {
    const char* command;
    const char* rule;
    const char* atOnce;
    const char* later;
  } cases[] = {
      {"ATD5551;\r", "1=BUSY:2", "\r\nOK\r\n", "\r\nBUSY\r\n"},
      {"ATDT5552;\r", "2=RINGING:1", "\r\nOK\r\n", ""},
      {"ATD5553;\r", "3=ANSWER:2", "\r\nOK\r\n", "\r\n+COLP: \"5553\",129\r\n"},
      {"ATD5554\r", "4=BUSY:2", "\r\nNO CARRIER\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    hayes::DialRuleEntry rule;
    ASSERT_TRUE(hayes::ParseRule(c.rule, rule));
    hayes::Modem modem;
    modem.gsm = true;
    modem.dialRule = [rule](const std::string& n) { return hayes::LookUp({rule}, n); };
    modem.Receive("ATE0\r", 0);
    // Throws away the echo and OK of ATE0, so that only the dial's own answers are compared.
    modem.Transmit(0);
    modem.Receive(c.command, 0);
    EXPECT_EQ(modem.Transmit(0), c.atOnce);
    // Ten seconds is past each rule's delay, the longest being 2.
    EXPECT_EQ(modem.Transmit(10), c.later);
  }
}
