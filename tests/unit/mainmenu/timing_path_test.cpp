// The main menu's timing path: a number whose prefix itself holds letters is
// expanded once, so the panel, the modem and the call log all get the same
// number; ESC while dialling and LOG THIS CALL reach the call timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/keys.h"
#include "platform/sim/sim_modem.h"
#include "support/fixture.h"
#include "tx66/directory/directory_file.h"
#include "tx66/mainmenu/mainmenu.h"

namespace {

struct Stop {};
const std::string kShown = "1-800-555-1212 ABCxt 9";

class TimingPathTest : public SimTest {
 protected:
  TimingPathTest() {
    sim.clock.Set(5, 19, 1991, 9, 0, 0);
    FillMenuItems(p->start);
    DirectoryRecord r;
    r.SetField(1, "Ann");
    r.SetField(5, "b555-1212 ext 9");
    dir.Write("DEMO.DIR", NewDirectoryHeader().Encode() + r.Encode());
    p->start.DirectoryName = "DEMO";
    int16_t error = 0;
    LoadDirectory(*p, error);
    auto& prefixes = p->Configuration.PrefixTable;
    prefixes[1] = "9,";
    prefixes[2] = "1-800-";
    prefixes[3] = "*70,";
    prefixes[5] = "ABC";
    p->sel.SelectedEntry = 1;
  }
  SimModem& WithModem() {
    auto modem = std::make_unique<SimModem>(sim.clock);
    SimModem& m = *modem;
    m.Open("COM1:1200");
    m.OnDial("", 0);
    sim.serial = std::move(modem);
    p->modem.ComPort = 1;
    return m;
  }
  // The main menu with item `highlighted` highlighted: checks the panel's
  // number, then chooses item k.
  void ThenChoose(int k, int highlighted = 1) {
    sim.Then([k, highlighted](SimMachine& m) {
      EXPECT_EQ(TrimRight(m.Text(16, 40, 39)), "Phone: " + kShown) << m.ScreenDump();
      for (int i = highlighted; i < k; ++i) m.Key(key::Down);
      m.Key(key::Enter);
    });
  }
  // In the call timer: opens its menu and logs the call.
  void ThenLog() {
    sim.Then([](SimMachine& m) {
      EXPECT_NE(m.FindRow("TIMING CALL"), 0) << m.ScreenDump();
      m.Key(key::Esc);
    });
    sim.ThenType("L\r");
  }
  void Run() {
    sim.Then([](SimMachine&) { throw Stop{}; });
    EXPECT_THROW(MainMenu(*p), Stop) << sim.ScreenDump();
    EXPECT_TRUE(sim.ScriptDone());
  }
  std::string LoggedLine() const {
    const std::string log = dir.Read("TELOX.LOG");
    const size_t start = log.rfind("05-19-1991");
    return start == std::string::npos ? "" : log.substr(start);
  }
};

TEST_F(TimingPathTest, EscWhileDiallingTimesTheNumberShownAndDialled) {
  SimModem& modem = WithModem();
  ThenChoose(1);
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow(kShown), 0) << "the dialing window\n" << m.ScreenDump();
    m.Key(key::Esc);
  });
  ThenLog();
  Run();
  const std::vector<std::string> lines = modem.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ATDP" + kShown), lines.end());
  // The timer started when ESC was pressed, within the dial's first second.
  EXPECT_EQ(LoggedLine(), "05-19-1991 09:00:00 00:00:00  Ann   " + kShown + "\r\n");
}

TEST_F(TimingPathTest, LogThisCallTimesTheSelectedNumber) {
  WithModem();
  ThenChoose(9);
  ThenLog();
  Run();
  EXPECT_EQ(LoggedLine(), "05-19-1991 09:00:00 00:00:00  Ann   " + kShown + "\r\n");
}

TEST_F(TimingPathTest, AKeyboardNumberIsNotExpandedAgainOnEveryPass) {
  // Without a modem NUMBER FROM KEYBOARD keeps the number shown as the
  // keyboard number; the main menu's later passes show it as it is.
  const auto noModem = [](SimMachine& m) {
    EXPECT_NE(m.FindRow("No modem connected"), 0) << m.ScreenDump();
    m.Key(key::Esc);
  };
  sim.Then(noModem);
  ThenChoose(7, 3);
  sim.Then(noModem);
  ThenChoose(8, 3);  // the prefix editor, and back to the main screen
  sim.Then([](SimMachine& m) { m.Key(key::Esc); });
  sim.ThenType("Q\r");
  sim.Then(noModem);
  ThenChoose(2, 3);
  Run();
  EXPECT_EQ(p->sel.SelectedEntry, -1);
  EXPECT_EQ(p->sel.SelectedPhone, kShown);
}

// A number typed at the keyboard is expanded once, and dialled as the field
// shows it when it is dialled again as it stands (ENTER on the field).
TEST_F(TimingPathTest, AKeyboardNumberDialledAgainAsItStandsIsNotExpandedAgain) {
  SimModem& modem = WithModem();
  modem.OnDial("", 0);
  const auto stopDialing = [](SimMachine& m) {
    EXPECT_NE(m.FindRow("D I A L I N G"), 0) << m.ScreenDump();
    m.Type("x");
  };
  ThenChoose(7);
  sim.Then([](SimMachine& m) {
    m.Key(key::Esc);  // empties the field
    m.Type("E555-0199\r");
  });
  sim.Then(stopDialing);
  sim.Then([](SimMachine& m) {  // NUMBER FROM KEYBOARD again, from DIAL SELECTED NUMBER
    for (int i = 1; i < 7; ++i) m.Key(key::Down);
    m.Key(key::Enter);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(TrimRight(m.Text(14, 21, 39)), "Number: ABC555-0199") << m.ScreenDump();
    m.Key(key::Enter);
  });
  sim.Then(stopDialing);
  Run();
  std::vector<std::string> dials;
  for (const std::string& line : modem.Lines())
    if (line.rfind("ATD", 0) == 0) dials.push_back(line);
  EXPECT_EQ(dials, (std::vector<std::string>{"ATDPABC555-0199", "ATDPABC555-0199"}));
}

}  // namespace
