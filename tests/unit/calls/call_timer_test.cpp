// The call timer on the simulated machine: what stops the timing display, the
// length across midnight and by the hour, the one-minute beeper (also when a
// pass misses second 0), BEEP and the sound setting put back, STOP-TIMING then
// NOTE then LOG, a cancelled menu, CONTINUE, the calendar, and a change of the
// system clock during a call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/calls/call_timer.h"
#include "tx66/toolkit/screen.h"

namespace {

// The log tests compare the whole file with this header plus one entry, so a changed space, rule
// width or line end in the header fails them.
const std::string kHeader = std::string(80, '=') + "\r\n" + std::string(35, ' ') + "TELOX LOG\r\n" +
                            std::string(80, '=') + "\r\n" + "DATE       TIME     LENGTH    CALLED\r\n" +
                            std::string(80, '-') + "\r\n";

// Each test first queues its steps with the Then helpers and then calls Run. The steps are played
// in order while CallTimer is running, so what a step checks is the screen and clock of that
// moment.
class CallTimerTest : public SimTest {
 protected:
  // The mouse is switched on before MouseInit looks for it. The clock is set to an afternoon hour
  // so that the two forms of the time differ: 02:05:09 pm on the screen, 14:05:09 in the log.
  CallTimerTest() {
    sim.SetMouse(true);
    int present = 0;
    MouseInit(tk(), present);
    sim.clock.Set(5, 19, 1991, 14, 5, 9);
  }
  // The script must be complete before this call. A timer that returns too early leaves steps
  // unplayed, and ScriptDone turns that into a failure.
  void Run() {
    CallTimer(*p, "", "Smith, John", "9,5551234");
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
  // The value begins 18 columns after the label at column 13, hence column 31; its eight
  // characters are hh:mm:ss.
  static std::string Elapsed(SimMachine& m) { return m.Text(24, 31, 8); }
  // The menu is recognised by its own words on row 7, because the TIMING CALL line on row 20 stays
  // visible while the menu is up.
  static bool MenuShown(SimMachine& m) { return m.RowText(7).find("BEEP DISPLAY_LOG CONTINUE") != std::string::npos; }
  // At the timing display: checks the length shown, then opens the menu.
  void ThenElapsed(const std::string& shown) {
    // The text is captured by copy: the step runs later, inside Run, when the caller's argument
    // may be gone.
    sim.Then([shown](SimMachine& m) {
      EXPECT_EQ(Elapsed(m), shown) << m.ScreenDump();
      m.Key(key::Esc);
    });
  }
  // In the menu: types the keys that choose a word.
  void ThenMenu(const std::string& keys) {
    sim.Then([keys](SimMachine& m) {
      EXPECT_TRUE(MenuShown(m)) << m.ScreenDump();
      m.Type(keys);
    });
  }
  // Only the 440 Hz notes count, so other tones do not disturb the result. The count adds up from
  // the start of the test unless the notes are cleared.
  int LowBeeps() const {
    int n = 0;
    for (const SimSpeaker::Note& note : sim.speaker.notes) n += note.frequency == 440;
    return n;
  }
  // A log that does not exist and an empty one both give "".
  std::string Log() const { return dir.Exists("TELOX.LOG") ? dir.Read("TELOX.LOG") : ""; }
};

TEST_F(CallTimerTest, TheTimingDisplay) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(20).find("[TIMING CALL  ESC or MOUSE BUTTON to STOP]"), std::string::npos) << m.ScreenDump();
    EXPECT_EQ(TrimRight(m.Text(21, 13, 38)), "Date:             05-19-1991");
    EXPECT_EQ(TrimRight(m.Text(22, 13, 38)), "Start time:       02:05:09 pm");
    EXPECT_EQ(TrimRight(m.Text(23, 13, 38)), "Present Time:     02:05:09 pm");
    EXPECT_EQ(TrimRight(m.Text(24, 13, 38)), "Elapsed:          00:00:00");
    EXPECT_EQ(m.Text(3, 3, 13), "May. 19, 1991");
    EXPECT_EQ(m.Text(3, 68, 11), "02:05:09 pm");
    m.Type("\r");  // ENTER does not stop the display
  });
  sim.ThenPass(3);
  sim.Then([](SimMachine& m) {
    EXPECT_FALSE(MenuShown(m));
    EXPECT_EQ(Elapsed(m), "00:00:03");
  });
  ThenElapsed("00:00:03");
  ThenMenu("Q\r");
  Run();
  EXPECT_EQ(Log(), "") << "QUIT logs nothing";
}

TEST_F(CallTimerTest, KeysAndButtonsThatOpenTheMenu) {
  // Every case starts a new timer on the same fixture. An act that failed to open the menu would
  // be caught by the menu check in the next step.
  struct {
    const char* name;
    std::function<void(SimMachine&)> act;
  } cases[] = {
      {"ESC", [](SimMachine& m) { m.Key(key::Esc); }},
      {"another key", [](SimMachine& m) { m.Type("x"); }},
      {"an extended key", [](SimMachine& m) { m.Key(key::F1); }},
      {"a left click", [](SimMachine& m) { m.Click(12, 12); }},
      {"a right click", [](SimMachine& m) { m.Click(12, 12, MouseDriver::Right); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim.Then(c.act);
    ThenMenu("Q\r");
    Run();
  }
}

// Across midnight, 23:59:30 plus 100 seconds is 00:01:10. Subtracting the times of day gives 70 -
// 86370 = -86300, so a day of 86400 seconds has to be counted in to reach 100, shown as 00:01:40.
TEST_F(CallTimerTest, LengthsOfCalls) {
  struct {
    int hour, minute, second;
    double seconds;
    const char* shown;
  } cases[] = {
      {23, 59, 30, 100, "00:01:40"},  // across midnight
      {9, 0, 0, 3725, "01:02:05"},
      {9, 0, 0, 3599, "00:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The case before has moved the clock on, so it is set again before the timer takes its start
    // time.
    sim.clock.Set(5, 19, 1991, c.hour, c.minute, c.second);
    sim.ThenPass(c.seconds);
    ThenElapsed(c.shown);
    ThenMenu("Q\r");
    Run();
  }
}

// Elapsed is Present Time minus Start time in whole seconds on every redraw,
// tick by tick, and the length logged is the one shown, wherever in its second
// the call began (the time standing between two ticks, as on a real machine).
TEST_F(CallTimerTest, ElapsedIsPresentMinusStartWhereverTheStartFallsInItsSecond) {
  constexpr int kTicks = 128;  // 7 seconds
  for (double fraction : {0.0, 0.5, 0.9, 0.97}) {
    SCOPED_TRACE(fraction);
    sim.clock.Set(5, 19, 1991, 14, 5, 9 + fraction);
    // Each new pair of present time and length shown, and the start beside it.
    std::vector<std::string> shown;
    auto note = [&shown](SimMachine& m) {
      const std::string now = m.Text(22, 31, 11) + " " + m.Text(23, 31, 11) + " " + Elapsed(m);
      if (shown.empty() || shown.back() != now) shown.push_back(now);
    };
    sim.Then(note);
    for (int i = 0; i < kTicks; ++i) {
      sim.ThenPass(1 / Clock::TicksPerSecond);
      sim.Then(note);
    }
    sim.Then([](SimMachine& m) { m.Key(key::Esc); });
    ThenMenu("L\r");
    Run();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "02:05:09 pm 02:05:09 pm 00:00:00", "02:05:09 pm 02:05:10 pm 00:00:01",
                         "02:05:09 pm 02:05:11 pm 00:00:02", "02:05:09 pm 02:05:12 pm 00:00:03",
                         "02:05:09 pm 02:05:13 pm 00:00:04", "02:05:09 pm 02:05:14 pm 00:00:05",
                         "02:05:09 pm 02:05:15 pm 00:00:06", "02:05:09 pm 02:05:16 pm 00:00:07"}));
    EXPECT_EQ(Log(), kHeader + "05-19-1991 14:05:09 00:00:07  Smith, John   9,5551234\r\n");
    std::remove(dir.File("TELOX.LOG").c_str());
  }
}

TEST_F(CallTimerTest, TheBeeperMarksEveryFullMinuteOnce) {
  sim.clock.Set(5, 19, 1991, 9, 0, 0);
  sim.Then([this](SimMachine& m) { EXPECT_EQ(LowBeeps(), 0) << "never at 00:00:00"; });
  sim.ThenPass(3599);
  // One second short of the hour, the full minutes are those at 60, 120 and so on to 3540 seconds:
  // 59 beeps.
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "00:59:59");
    EXPECT_EQ(LowBeeps(), 59);
  });
  sim.ThenPass(1);
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "01:00:00");
    EXPECT_EQ(LowBeeps(), 60);
    // The clock ticks about 18.2 times a second, so 1074 ticks are about 59 seconds. Later, 37
    // ticks inside one step add about two more, and the display gets no pass in between to see
    // second 0.
    for (int i = 0; i < 1074; ++i) m.clock.Tick();  // to 01:00:59
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "01:00:59");
    // A busy machine misses second 0 of the next minute: the clock jumps on.
    for (int i = 0; i < 37; ++i) m.clock.Tick();
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "01:01:01");
    EXPECT_EQ(LowBeeps(), 61) << "one beep for the minute whose second 0 was missed";
    m.Key(key::Esc);
  });
  ThenMenu("Q\r");
  Run();
}

// A minute that begins while the menu is up is not beeped when the display
// comes back; the next one that begins on the display is. The title clock
// runs on while the menu waits.
TEST_F(CallTimerTest, BackFromTheMenuTheBeeperWaitsForTheNextMinute) {
  sim.clock.Set(5, 19, 1991, 9, 0, 0);
  sim.ThenPass(50);
  ThenElapsed("00:00:50");
  // The minute at 00:01:00 begins here, with the menu open: 50 + 30 = 80 seconds.
  sim.ThenPass(30);
  sim.Then([](SimMachine& m) {
    EXPECT_TRUE(MenuShown(m)) << m.ScreenDump();
    EXPECT_EQ(m.Text(3, 68, 11), "09:01:20 am") << "the clock runs in the menu";
    m.Type("C\r");  // CONTINUE
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "00:01:20") << m.ScreenDump();
    EXPECT_EQ(LowBeeps(), 0) << "no beep on coming back";
  });
  sim.ThenPass(40);
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Elapsed(m), "00:02:00");
    // One beep, not two: the minute that passed in the menu is not made up for at 80 + 40 = 120
    // seconds.
    EXPECT_EQ(LowBeeps(), 1);
    m.Key(key::Esc);
  });
  ThenMenu("Q\r");
  Run();
}

TEST_F(CallTimerTest, BeepTogglesTheSoundUntilTheTimerEnds) {
  // The value 2 shows that any setting but 0 counts as on.
  struct {
    int16_t soundOn;
    int beeps;  // in the minute after BEEP
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soundOn);
    // LowBeeps adds up over all notes, so the beeps of the case before must go.
    sim.speaker.notes.clear();
    p->Configuration.SoundOn = c.soundOn;
    sim.ThenPass(61);
    sim.Then([this, c](SimMachine& m) {
      EXPECT_EQ(LowBeeps(), c.soundOn != 0 ? 1 : 0);
      m.Key(key::Esc);
    });
    // Without ENTER the letter only moves the highlight, so the next step can read the help line
    // before BEEP is chosen.
    ThenMenu("B");
    sim.Then([c](SimMachine& m) {
      // The line tells the state before the switch. The blank after "ON." covers the last letter
      // of "OFF.".
      const std::string beeper = c.soundOn != 0 ? "Beeper now ON. " : "Beeper now OFF.";
      EXPECT_NE(m.RowText(8).find(beeper), std::string::npos) << m.ScreenDump();
      m.Type("\r");
    });
    sim.ThenPass(60);
    sim.Then([this, c](SimMachine& m) {
      // The second full minute falls at 120 seconds, within the 61 + 60 that have passed. From 0
      // this gives 0 + 1 beeps, from 2 it gives 1 + 0.
      EXPECT_EQ(LowBeeps(), (c.soundOn != 0 ? 1 : 0) + c.beeps);
      EXPECT_EQ(p->Configuration.SoundOn, c.soundOn == 0 ? 1 : 0);
      m.Key(key::Esc);
    });
    ThenMenu("Q\r");
    Run();
    // A start value of 2 becomes 0 during the call and must return as 2, not as 1.
    EXPECT_EQ(p->Configuration.SoundOn, c.soundOn) << "the setting as before";
  }
}

TEST_F(CallTimerTest, StopTimingThenNoteThenLogLogsTheLengthShown) {
  sim.ThenPass(65);
  ThenElapsed("00:01:05");
  ThenMenu("S\r");
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(9).find(" Timer is OFF"), std::string::npos) << m.ScreenDump();
  });
  // These 30 seconds, and the 20 spent in the note, come after STOP-TIMING and must not reach the
  // log: it keeps 00:01:05, not 00:01:55.
  sim.ThenPass(30);
  ThenMenu("N\r");
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow("NOTE TO BE ENTERED INTO LOG FILE"), 0) << m.ScreenDump();
    m.Type("Wants a quote");
  });
  sim.ThenPass(20);
  // ESC ends the note and keeps its text, which the log then holds on a line of its own.
  sim.Then([](SimMachine& m) { m.Key(key::Esc); });
  ThenMenu("L\r");
  Run();
  EXPECT_EQ(Log(), kHeader + "05-19-1991 14:05:09 00:01:05  Smith, John   9,5551234\r\n     Wants a quote\r\n");
  // File number 4 must be free again once the timer has returned.
  EXPECT_FALSE(sim.Files().IsOpen(4));
}

TEST_F(CallTimerTest, ACancelledMenuComesBackWithQuit) {
  sim.ThenKey(key::Esc);
  sim.Then([](SimMachine& m) { m.Key(key::Esc); });
  sim.Then([this](SimMachine& m) {
    const size_t quit = m.RowText(7).find("QUIT");
    // ASSERT leaves the step here, since a word not found would make the column below 0.
    ASSERT_NE(quit, std::string::npos) << m.ScreenDump();
    const ColourVariables& c = tk().Colours();
    // The highlight is the menu bar's colours exchanged: its foreground becomes the background.
    // Text positions count from 0 and screen columns from 1, hence the + 1.
    EXPECT_EQ(m.Attr(7, static_cast<int>(quit) + 1), c.MenuBarFore * 16 + c.MenuBarBack) << "QUIT highlighted";
    EXPECT_NE(m.RowText(8).find("Cancel timing and return to main menu without logging"), std::string::npos);
    EXPECT_NE(m.RowText(20).find("TIMING CALL"), std::string::npos) << "the timer has not ended";
    m.Type("\r");
  });
  Run();
}

TEST_F(CallTimerTest, ContinueShowsTheDisplayAtOnceWithItsValues) {
  sim.ThenPass(5);
  ThenElapsed("00:00:05");
  sim.Then([](SimMachine& m) {
    // Blank the values so that only a full redraw brings them back.
    m.Video().SetAll({});
    m.Type("C\r");  // CONTINUE, the next word from NOTE that begins with C
  });
  // No time passes between the choice and this check, so the values must be drawn on return and
  // not at the next second.
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(23, 31, 11), "02:05:14 pm") << m.ScreenDump();
    EXPECT_EQ(Elapsed(m), "00:00:05");
    EXPECT_EQ(m.Text(3, 68, 11), "02:05:14 pm");
    m.Key(key::Esc);
  });
  ThenMenu("Q\r");
  Run();
}

TEST_F(CallTimerTest, TheCalendarOverTheTimer) {
  sim.ThenKey(key::Esc);
  // The first C goes to CONTINUE, the second on to the next word with that letter, which opens the
  // calendar.
  ThenMenu("CC\r");
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(10, 28, 6), " May  ") << m.ScreenDump();
    m.Key(key::Esc);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(20).find("TIMING CALL"), std::string::npos) << m.ScreenDump();
    EXPECT_EQ(m.FindRow("S  M  T"), 0) << "the timer's screen is back";
    m.Key(key::Esc);
  });
  ThenMenu("Q\r");
  Run();
}

// The system clock set during a call, forward or back (by hand, or for
// daylight-saving time), changes neither the length's count nor makes it
// negative: the seconds that passed still count.
TEST_F(CallTimerTest, AChangeOfTheSystemClockDoesNotChangeTheLength) {
  struct Case {
    int hour, minute, second;  // the clock set at 14:05:19, 10 seconds into the call
    const char* present;       // the present time 10 seconds later
  } cases[] = {
      {15, 5, 19, "03:05:29 pm"},  // daylight-saving time begins
      {13, 5, 19, "01:05:29 pm"},  // and ends
      {14, 5, 14, "02:05:24 pm"},  // set back by 5 seconds
      {14, 5, 4, "02:05:14 pm"},   // set back to before the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present);
    sim.clock.Set(5, 19, 1991, 14, 5, 9);
    sim.ThenPass(10);
    sim.Then([&c](SimMachine& m) { m.clock.Set(5, 19, 1991, c.hour, c.minute, c.second); });
    sim.ThenPass(10);
    sim.Then([&c](SimMachine& m) {
      EXPECT_EQ(m.Text(23, 31, 11), c.present) << "the present time is local time";
      EXPECT_EQ(Elapsed(m), "00:00:20");
      m.Key(key::Esc);
    });
    ThenMenu("L\r");
    Run();
    EXPECT_EQ(Log(), kHeader + "05-19-1991 14:05:09 00:00:20  Smith, John   9,5551234\r\n");
    std::remove(dir.File("TELOX.LOG").c_str());
  }
}

}  // namespace
