// The log range dialog on the simulated machine (output, FROM and TO, the
// checks of each pass, a FROM date after the TO date), the date check and the
// date key.
#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/log/log_range.h"
#include "tx66/toolkit/screen.h"

namespace {

// An empty date passes, since a range may be left open. Anything else must be eight digits, with
// no blanks or dashes. The cases pin how loose the calendar check is: April 31 and February 29 of
// 1990 pass, while February 30 and January 32 fail. Years run from 1990 to 9000.
TEST(ValidDate, Cases) {
  struct {
    const char* date;
    bool valid;
  } cases[] = {
      {"", true},          {"05191991", true},  {"04311991", true},  {"02291990", true},  {"12319000", true},
      {"1311991", false},  {"131119911", false}, {"13011991", false}, {"00011991", false}, {"02301991", false},
      {"01001991", false}, {"01321991", false}, {"01011989", false}, {"01019001", false}, {"0A011991", false},
      {"05-19-91", false}, {" 5191991", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidDate(c.date), c.valid) << c.date;
}

// The key is the text from the fifth character on, followed by the first four, after dashes are
// dropped: "05191991" gives "1991" + "0519". With "05--19-1991" one dash stays, leaving
// "05-191991", so the split falls at "05-1" and "91991".
TEST(DateKey, Cases) {
  struct {
    const char* date;
    const char* key;
  } cases[] = {
      {"05191991", "19910519"}, {"05-19-1991", "19910519"}, {"", ""},
      {"12", "12"},             {"05--19-1991", "9199105-1"},  // of two "-" in a row only the first goes
      {"     note", " note    "},  // a note line's key begins with a blank
  };
  for (const auto& c : cases) EXPECT_EQ(DateKey(c.date), c.key) << c.date;
  EXPECT_LT(DateKey("     note"), DateKey("01-01-1990"));
  // Compared as typed, "12311990" would sort after "01011991"; with the year in front, plain
  // string order is date order.
  EXPECT_LT(DateKey("12311990"), DateKey("01011991"));
}

class LogRangeTest : public SimTest {
 protected:
  LogRangeTest() {
    sim.SetMouse(true);
    int present = 0;
    MouseInit(tk(), present);
  }
  int Run() {
    // 99 is neither result the tests expect (0 or -1), so a dialog that left go unset would fail
    // them.
    int go = 99;
    SelectLogRange(*p, from, to, printer, go);
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
    return go;
  }
  // The list's items as shown, one per row from row 14 on.
  static std::string Item(SimMachine& m, int k) { return m.Text(13 + k, 32, 6); }
  // The item highlighted: the one drawn reversed.
  int Highlighted(SimMachine& m) {
    // Reversing swaps the colours; the & 7 drops the bright bit, which does not fit a background.
    // With 15 on 1 this gives 7 * 16 + 1 = 0x71.
    for (int k = 1; k <= 5; ++k)
      if (m.Attr(13 + k, 32) == (tk().Colours().WindowFore & 7) * 16 + tk().Colours().WindowBack) return k;
    return 0;
  }
  bool AlertSounded() const {
    for (const SimSpeaker::Note& n : sim.speaker.notes)
      if (n.frequency == 1500) return true;
    return false;
  }
  std::string from, to;
  int16_t printer = 0;
};

TEST_F(LogRangeTest, OutputFromToAndGo) {
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Item(m, 1), "OUTPUT") << m.ScreenDump();
    EXPECT_EQ(Item(m, 5), "GO    ");
    EXPECT_EQ(m.Text(14, 39, 7), "Screen ");
    EXPECT_NE(m.RowText(25).find("Highlight your selection & press ENTER or click on selection with mouse"),
              std::string::npos);
    EXPECT_EQ(Highlighted(m), 5);
    // Three steps up from GO (5) reach FROM (2).
    for (int i = 0; i < 3; ++i) m.Key(key::Up);
    m.Type("\r");
  });
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Enter 'FROM' Date: mmddyyyy"), std::string::npos) << m.ScreenDump();
    m.Type("05011991");
    m.Key(key::Esc);  // does not leave the field
  });
  sim.Then([](SimMachine& m) { m.Type("\r"); });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Highlighted(m), 3) << "after FROM comes TO";
    EXPECT_EQ(m.Text(15, 39, 8), "05011991");
    m.Type("\r05311991\r");
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Highlighted(m), 5) << "after TO comes GO";
    for (int i = 0; i < 4; ++i) m.Key(key::Up);
    m.Type("\r");
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Highlighted(m), 1);
    EXPECT_EQ(m.Text(14, 39, 7), "Printer");
    m.Key(key::Esc);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Highlighted(m), 4) << "a cancelled list comes back on CANCEL";
    m.Key(key::Down);
    m.Type("\r");
  });
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(from, "05011991");
  EXPECT_EQ(to, "05311991");
  // The one press of Enter on OUTPUT turned the 0 into -1, shown as "Printer".
  EXPECT_EQ(printer, -1);
  EXPECT_FALSE(AlertSounded());
}

// Each date is valid by itself, so only the comparison of the two can raise the message.
TEST_F(LogRangeTest, AFromDateAfterTheToDateTakesGoAway) {
  from = "12311991";
  to = "01011991";
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow("FROM date is later than TO date"), 0) << m.ScreenDump();
  });
  sim.ThenPass(2.5);
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Highlighted(m), 2) << m.ScreenDump();
    EXPECT_EQ(Item(m, 4), "CANCEL");
    EXPECT_NE(Item(m, 5), "GO    ") << "GO is not offered";
    // Two steps down from FROM (2) reach CANCEL (4), which makes the dialog return 0.
    m.Key(key::Down);
    m.Key(key::Down);
    m.Type("\r");
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(AlertSounded());
}

TEST_F(LogRangeTest, AnInvalidDateIsHighlighted) {
  struct {
    const char* from;
    const char* to;
    // When both dates are invalid, as in the third case, FROM is the one highlighted.
    int highlighted;
  } cases[] = {{"1311991", "", 2}, {"", "13011991", 3}, {"02301991", "12319001", 2}, {"01011989", "", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    // The cases share one machine, so a tone left from the case before would satisfy AlertSounded.
    sim.speaker.notes.clear();
    from = c.from;
    to = c.to;
    sim.Then([this, c](SimMachine& m) {
      EXPECT_EQ(Highlighted(m), c.highlighted) << m.ScreenDump();
      EXPECT_EQ(Item(m, 5), "GO    ") << "GO stays";
      for (int i = c.highlighted; i < 5; ++i) m.Key(key::Down);
      m.Type("\r");
    });
    EXPECT_EQ(Run(), -1) << "the dates are used as they are";
    EXPECT_TRUE(AlertSounded());
  }
}

}  // namespace
