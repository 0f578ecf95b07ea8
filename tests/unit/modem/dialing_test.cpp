// Dialing on the simulated machine with the scripted modem: the dialing window,
// what each modem answer leads to, the ringing wait, the data-connection
// hang-up, the redial countdown and its keys, the 25-try limit, an empty number
// and a failed write.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/sim/sim_modem.h"
#include "support/fixture.h"
#include "tx66/modem/dialing.h"
#include "tx66/toolkit/screen.h"

namespace {

using Answers = std::vector<SimModem::Answer>;
using Writes = std::vector<std::string>;
const std::string kDial = "ATDT5551234\r";
constexpr const char* kBusy = "Line is busy or modem timed out";
constexpr const char* kCountdown = "Delay until re-dial:";

// What the user does: nothing, a key, or a mouse button.
struct Act {
  enum Kind { None, Key, Left, Right } kind = None;
  int16_t key = 0;
  void On(SimMachine& m) const {
    if (kind == Key) m.Key(key);
    if (kind == Left || kind == Right) m.Click(17, 30, kind == Left ? MouseDriver::Left : MouseDriver::Right);
  }
};
const Act kNothing{};
Act KeyAct(int16_t k) { return {Act::Key, k}; }
const Act kLeft{Act::Left};
const Act kRight{Act::Right};

class DialTest : public SimTest {
 protected:
  DialTest() {
    auto m = std::make_unique<SimModem>(sim.clock);
    modem = m.get();
    sim.serial = std::move(m);
    modem->Open("COM1:1200 ,,,,OP6000");
    p->modem.ComPort = 1;
    sim.SetMouse(true);
    int present = 0;
    MouseInit(tk(), present);
    sim.clock.Set(5, 19, 1991, 10, 0, 0);
  }

  int Dial(const std::string& phone = "5551234") {
    number = phone;
    return DialNumber(*p, "ATDT", "Ann Smith", number, "work");
  }
  // The window's message line, without trailing blanks.
  std::string Message() const {
    std::string s = sim.Text(17, 21, 40);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  bool Shows(const std::string& text) const { return sim.FindRow(text) != 0; }
  double Now() { return sim.clock.TimeOfDay(); }

  // Runs `step` at every wait for input until it answers true; each pass that
  // answers false lets one clock tick go by, as the wait would have.
  void Every(std::function<bool(SimMachine&)> step) {
    sim.Then([this, step](SimMachine& m) {
      if (step(m)) return;
      m.clock.Tick();
      Every(step);
    });
  }
  // At the countdown, does `act` (once); afterwards goes on with `then`.
  void AtCountdown(const Act& act, std::function<bool(SimMachine&)> then = nullptr) {
    Every([this, act, then, acted = false](SimMachine& m) mutable {
      if (!acted && Message().rfind(kCountdown, 0) == 0) {
        act.On(m);
        acted = true;
        if (!then) return true;
      }
      return acted && then(m);
    });
  }

  SimModem* modem;
  std::string number;
};

TEST_F(DialTest, TheWindowShowsTheNumberWhichIsDialledAsGiven) {
  // The caller has expanded the prefixes; a letter a prefix brought in (here
  // the tone digits A to C) is not expanded again.
  p->Configuration.PrefixTable[1] = "9,";
  modem->OnDial("", 0);
  sim.ThenPass(1);
  sim.ThenKey('x');
  EXPECT_EQ(Dial("9,5551234 ABC"), 0);
  EXPECT_EQ(modem->Writes(), (Writes{"ATDT9,5551234 ABC\r", "\r"}));
  EXPECT_NE(sim.RowText(9).find(" - - - D I A L I N G - Try #1 - - - "), std::string::npos) << sim.ScreenDump();
  EXPECT_EQ(sim.Text(11, 21, 9), "Ann Smith");
  EXPECT_EQ(sim.Text(13, 21, 13), "9,5551234 ABC");
  EXPECT_EQ(sim.Text(15, 21, 4), "work");
  const ColourVariables& c = tk().Colours();
  EXPECT_EQ(sim.Attr(11, 21), c.WindowBack * 16 + c.HighlightFore);
  EXPECT_NE(sim.RowText(25).find("Pick up phone at ring - ESC or right button to log - other key to abort"),
            std::string::npos);
}

TEST_F(DialTest, TheEchoIsShownFirstAndTheWaitGoesOn) {
  modem->OnDial("BUSY", 2);
  std::string first;
  sim.Then([&](SimMachine&) { first = Message(); });
  sim.ThenPass(5);
  EXPECT_EQ(Dial(), 0);
  EXPECT_EQ(first, "Modem msg: ATDT5551234");
  EXPECT_EQ(Message(), kBusy);
  ASSERT_FALSE(sim.speaker.notes.empty());
  EXPECT_EQ(sim.speaker.notes.back().frequency, 1760) << "the high tone";
}

TEST_F(DialTest, ALongModemMessageStaysInsideTheWindow) {
  modem->OnDial(Answers{{std::string(70, 'Z'), 1}});
  sim.ThenPass(2);
  sim.ThenKey('x');
  EXPECT_EQ(Dial(), 0);
  EXPECT_EQ(Message(), "Modem msg:  " + std::string(28, 'Z'));
  EXPECT_EQ(sim.Text(17, 61, 1), "\xb3") << "the frame";
  EXPECT_EQ(sim.Text(18, 21, 1), "\xc4") << "the frame";
}

TEST_F(DialTest, EachAnswerLeadsWhereItShould) {
  const std::string hangingUp = " Hanging up...Wait...";
  const std::string echo = "Modem msg: ATDT5551234";
  struct {
    const char* name;
    std::string phone;
    Answers answers;
    double pass;  // seconds the user lets go by before acting
    Act act;
    std::string message;  // the message line at the end
    int result;
    Writes writes;
  } cases[] = {
      {"no answer yet, a key", "5551234", {}, 1, KeyAct('x'), echo, 0, {kDial, "\r"}},
      {"no answer yet, an extended key", "5551234", {}, 1, KeyAct(-59), echo, 0, {kDial, "\r"}},
      {"no answer yet, the left button", "5551234", {}, 1, kLeft, echo, 0, {kDial, "\r"}},
      {"no answer yet, ESC", "5551234", {}, 1, KeyAct(27), echo, -1, {kDial, "\r"}},
      {"no answer yet, the right button", "5551234", {}, 1, kRight, echo, -1, {kDial, "\r"}},
      {"ringing, a key", "5551234", {{"RINGING", 1, 6}}, 1.5, KeyAct('x'), "RINGING! Pick up phone & press a key", 0,
       {kDial, "\r"}},
      {"ringing, ESC", "5551234", {{"RINGING", 1, 6}}, 1.5, KeyAct(27), "RINGING! Pick up phone & press a key", -1,
       {kDial, "\r"}},
      {"ringing, the right button", "5551234", {{"RINGING", 1, 6}}, 1.5, kRight,
       "RINGING! Pick up phone & press a key", -1, {kDial, "\r"}},
      {"ringing, the left button", "5551234", {{"RINGING", 1, 6}}, 1.5, kLeft,
       "RINGING! Pick up phone & press a key", 0, {kDial, "\r"}},
      {"ringing twice", "5551234", {{"RINGING", 1, 6}}, 8, kNothing, "RINGING! Pick up phone & press a key", 0,
       {kDial, "\r"}},
      {"ringing, then a computer", "5551234", {{"RINGING", 1}, {"CONNECT", 3}}, 4, KeyAct(27), hangingUp, 0,
       {kDial, "+++", "ATH0\r"}},
      {"a computer", "5551234", {{"CONNECT", 1}}, 1.5, KeyAct('x'), hangingUp, 0, {kDial, "+++", "ATH0\r"}},
      {"no dial tone", "5551234", {{"NO DIALTONE", 1}}, 10, kNothing, "No dial tone", 0, {kDial}},
      {"busy", "5551234", {{"BUSY", 1}}, 4, kNothing, kBusy, 0, {kDial}},
      {"no carrier", "5551234", {{"NO CARRIER", 1}}, 4, kNothing, kBusy, 0, {kDial}},
      {"no answer", "5551234", {{"NO ANSWER", 1}}, 4, kNothing, kBusy, 0, {kDial}},
      // A softphone or a mobile modem: the far end's answer is the user's call,
      // timed and logged as after ESC; a rejection after ringing is busy.
      {"a voice call answered", "5551234", {{"VCON", 1}}, 3, kNothing, echo, -1, {kDial, "\r"}},
      {"ringing, then answered", "5551234", {{"RINGING", 1}, {"VCON", 3}}, 5, kNothing,
       "RINGING! Pick up phone & press a key", -1, {kDial, "\r"}},
      {"ringing, then busy", "5551234", {{"RINGING", 1}, {"BUSY", 3}}, 7, kNothing, kBusy, 0, {kDial}},
      {"ringing and busy in one answer", "5551234", {{"RINGING", 1}, {"BUSY", 1}}, 5, kNothing, kBusy, 0, {kDial}},
      {"ringing, then no answer", "5551234", {{"RINGING", 1}, {"NO ANSWER", 3}}, 7, kNothing, kBusy, 0, {kDial}},
      {"an echo holding NO", "555-NO", {}, 3, kNothing, kBusy, 0, {"ATDT555-NO\r"}},
  };
  for (const auto& c : cases) {
    modem->ClearLog();
    sim.speaker.notes.clear();
    modem->OnDial(c.answers);
    sim.ThenPass(c.pass);
    if (c.act.kind != Act::None) sim.Then([act = c.act](SimMachine& m) { act.On(m); });
    EXPECT_EQ(Dial(c.phone), c.result) << c.name;
    EXPECT_EQ(Message(), c.message) << c.name << "\n" << sim.ScreenDump();
    EXPECT_EQ(modem->Writes(), c.writes) << c.name;
    EXPECT_TRUE(sim.keyboard.queue.empty()) << c.name;
    if (c.message.rfind("RINGING", 0) == 0 || c.message == hangingUp) {
      const auto alerts = std::count_if(sim.speaker.notes.begin(), sim.speaker.notes.end(),
                                        [](const SimSpeaker::Note& n) { return n.frequency == 1500; });
      EXPECT_GE(alerts, 1) << c.name << ": the alert sounds while the user is awaited";
    }
    if (c.phone == "5551234") {
      EXPECT_EQ(modem->Core().state(), hayes::Modem::State::Command) << c.name << ": the modem is left in command mode";
    }
  }
}

// A key typed while an unknown modem message comes in is not lost: it stops
// the dialing as it does in a silent wait (ESC still asks to log the call).
TEST_F(DialTest, AKeyThatComesWithAModemMessageStopsTheDialing) {
  for (int16_t key : {int16_t{'x'}, int16_t{27}}) {
    modem->ClearLog();
    // The echo ends the first poll cycle; the key is typed while the noise
    // arrives.
    modem->OnDial("", 0);
    sim.Then([this, key](SimMachine& m) {
      modem->Inject("\r\n%&@ noise\r\n");
      m.Key(key);
    });
    EXPECT_EQ(Dial(), key == 27 ? -1 : 0) << key;
    EXPECT_EQ(Message(), "Modem msg:  %&@ noise") << key;
    EXPECT_EQ(modem->Writes(), (Writes{kDial, "\r"})) << key;
  }
}

// The modem's BUSY is taken however soon after the echo of the dial command
// it comes: in the echo's answer, as the echo's quiet time ends, or after it.
TEST_F(DialTest, ABusyRightAfterTheEchoIsNeverMissed) {
  for (int ticks = 0; ticks <= 16; ++ticks) {
    modem->OnDial("BUSY", ticks / 18.2);
    sim.ThenPass(4);
    EXPECT_EQ(Dial(), 0) << ticks;
    EXPECT_EQ(Message(), kBusy) << ticks << " ticks after the echo";
  }
}

TEST_F(DialTest, BusyCountsDownFromTheDemonDelayThenDialsTheNextTry) {
  p->Configuration.DemonDelay = 3;
  modem->OnDial("BUSY", 1);
  modem->OnDial("", 0);
  std::vector<std::pair<std::string, double>> counts;  // each count shown, and when
  std::string status, firstTitle;
  Every([&](SimMachine& m) {
    if (firstTitle.empty()) firstTitle = m.RowText(9);
    if (Message().rfind(kCountdown, 0) == 0) {
      const std::string count = m.Text(17, 42, 3);
      if (counts.empty() || counts.back().first != count) counts.push_back({count, Now()});
      status = m.RowText(25);
    }
    if (m.RowText(9).find("Try #2") == std::string::npos) return false;
    m.Type("x");
    return true;
  });
  EXPECT_EQ(Dial(), 0);
  EXPECT_NE(firstTitle.find("Try #1"), std::string::npos);
  EXPECT_NE(sim.RowText(9).find(" - - - D I A L I N G - Try #2 - - - "), std::string::npos);
  EXPECT_NE(status.find("Press 'C' or left button to cycle, other key or right button to cancel"), std::string::npos);
  // Each count stands for about a second. The 0 stands for the last tenth of
  // a second before the window is drawn again, and is still on the message
  // line when the redial's wait for the modem begins.
  const std::string shown[] = {"   ", "  3", "  2", "  1", "  0"};
  ASSERT_EQ(counts.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(counts[i].first, shown[i]);
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) {
      const double seconds = counts[i].second - counts[i - 1].second;
      EXPECT_GT(seconds, 0.9) << "count " << counts[i].first;
      EXPECT_LT(seconds, 1.2) << "count " << counts[i].first;
    }
  }
  EXPECT_EQ(modem->Writes(), (Writes{kDial, kDial, "\r"}));
}

TEST_F(DialTest, COrTheLeftButtonRedialsAtOnce) {
  p->Configuration.DemonDelay = 10;
  for (const Act& act : {KeyAct('c'), KeyAct('C'), kLeft}) {
    modem->ClearLog();
    modem->OnDial("BUSY", 1);
    modem->OnDial("", 0);
    AtCountdown(act, [](SimMachine& m) {
      if (m.RowText(9).find("Try #2") == std::string::npos) return false;
      m.Type("x");
      return true;
    });
    const double start = Now();
    EXPECT_EQ(Dial(), 0) << act.key;
    EXPECT_EQ(modem->Writes(), (Writes{kDial, kDial, "\r"})) << act.key;
    EXPECT_LT(Now() - start, 6) << act.key << ": the count of 10 did not run";
  }
}

TEST_F(DialTest, AnyOtherKeyOrTheRightButtonCancelsTheCountdown) {
  p->Configuration.DemonDelay = 10;
  for (const Act& act : {KeyAct('x'), KeyAct(27), KeyAct(-59), kRight}) {
    modem->ClearLog();
    modem->OnDial("BUSY", 1);
    AtCountdown(act);
    EXPECT_EQ(Dial(), 0) << act.key << ": ESC too ends with 0, not -1";
    EXPECT_EQ(modem->Writes(), Writes{kDial}) << act.key;
    EXPECT_EQ(Message().rfind(kCountdown, 0), 0u) << act.key;
  }
}

TEST_F(DialTest, IncomingTextDuringTheCountdownHaltsDemonDialing) {
  p->Configuration.DemonDelay = 10;
  modem->OnDial("BUSY", 1);
  Every([this](SimMachine& m) {
    if (Message().rfind(kCountdown, 0) != 0) return false;
    modem->Inject("\r\nRING\r\n");
    m.ThenPass(4);
    return true;
  });
  EXPECT_EQ(Dial(), 0);
  EXPECT_EQ(Message(), "Phone is ringing - Demon dialing halted");
  EXPECT_EQ(modem->Writes(), Writes{kDial});
}

TEST_F(DialTest, TheTwentyFifthBusyTryIsTheLast) {
  p->Configuration.DemonDelay = 1;
  modem->dialRule = [](const std::string&) { return Answers{{"BUSY", 1}}; };
  sim.ThenPass(300);
  EXPECT_EQ(Dial(), 0);
  EXPECT_EQ(modem->Writes(), Writes(25, kDial));
  EXPECT_EQ(Message(), "Demon dial limit reached");
  EXPECT_NE(sim.RowText(9).find("Try #25 "), std::string::npos);
}

TEST_F(DialTest, AnEmptyNumberDialsNothing) {
  // Blanks, control characters and empty prefixes are gone by the time the
  // panel has expanded the number.
  EXPECT_EQ(Dial(""), 0);
  EXPECT_TRUE(modem->Writes().empty());
  EXPECT_FALSE(Shows("D I A L I N G"));
}

TEST_F(DialTest, AFailedWriteAnswersTheErrorNumber) {
  modem->writeError = err::DeviceTimeout;
  EXPECT_EQ(Dial(), err::DeviceTimeout);
  EXPECT_EQ(tk().ErrorNumber, err::DeviceTimeout);
}

}  // namespace
