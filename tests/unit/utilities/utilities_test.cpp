// The utilities menu bar and its cancel rule, the shell, and the number window
// before a dial.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/utilities/utilities.h"

namespace {

class UtilitiesTest : public SimTest {
 protected:
  // The word of the bar on row 7 drawn highlighted (not in the bar's colours).
  static std::string Highlighted(SimMachine& m) {
    const int bar = m.Attr(7, 1);
    std::string word;
    for (int col = 1; col <= 80; ++col)
      if (m.Attr(7, col) != bar) word += m.Text(7, col, 1);
    return Trim(word);
  }
  // Notes the highlighted word when the program next waits, then types keys.
  void NoteThenType(std::vector<std::string>& words, const std::string& keys) {
    sim.Then([&words, keys](SimMachine& m) {
      words.push_back(Highlighted(m));
      m.Type(keys);
    });
  }
  void Run() {
    UtilitiesMenu(*p, "C:\\");
    EXPECT_TRUE(sim.ScriptDone());
  }
};

TEST_F(UtilitiesTest, CancelledBarComesBackWithCancelAlsoAfterTheCalendar) {
  std::vector<std::string> words;
  NoteThenType(words, "\x1b");  // ESC on the bar
  NoteThenType(words, "C\r");   // CALENDAR
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow("ESC or right button to continue"), 0) << m.ScreenDump();
    m.Key(key::Esc);  // the calendar ends
  });
  NoteThenType(words, "\r");    // ENTER on the highlighted CANCEL leaves
  Run();
  EXPECT_EQ(words, (std::vector<std::string>{"CALENDAR", "CANCEL", "CANCEL"}));
}

TEST_F(UtilitiesTest, PrintOpensThePrintingMenuAndLeaves) {
  std::string bar;
  sim.ThenType("P\r");
  sim.Then([&bar](SimMachine& m) {
    bar = Trim(m.RowText(7));
    m.Type("C\r");  // CANCEL of the printing menu
  });
  Run();
  EXPECT_EQ(bar, "CANCEL  LOG  DIRECTORY_LONG  DIRECTORY_SHORT  MAILING_LABELS");
}

TEST_F(UtilitiesTest, ShellSetsThePromptAndShowsTheReminder) {
  struct Case {
    int shellResult;
    bool message;
  } cases[] = {{0, false}, {7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shellResult);
    sim.host.shellReminders.clear();
    sim.host.shellResult = c.shellResult;
    bool message = false;
    sim.ThenType("S\r");
    if (c.message)
      sim.Then([&message](SimMachine& m) {
        message = m.FindRow("Not enough memory for SHELL") != 0;
        m.Key(key::Esc);
      });
    Run();
    EXPECT_EQ(sim.host.shellReminders, std::vector<std::string>{"Type EXIT to return to TELOX"});
    EXPECT_EQ(sim.host.env["PROMPT"], "$_Type EXIT to return to TELOX$_$P$G");
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(UtilitiesTest, EnterNumber) {
  struct Case {
    const char* given;
    std::vector<std::string> typed;  // one step each
    const char* result;
  } cases[] = {
      {"555-1234", {"\r"}, "555-1234"},
      {"", {"  555 0101  \r"}, "555 0101"},
      {"555-1234", {"\x1b", "9,555-0129\r"}, "9,555-0129"},  // ESC empties; editing goes on
      {"555-1234", {"\x1b\r"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::string shown;
    for (const std::string& keys : c.typed)
      sim.Then([&shown, keys](SimMachine& m) {
        if (shown.empty()) shown = TrimRight(m.Text(14, 21, 39)) + "|" + TrimRight(m.RowText(25));
        m.Type(keys);
      });
    std::string phone = c.given;
    EnterNumber(*p, phone);
    EXPECT_TRUE(sim.ScriptDone());
    EXPECT_EQ(phone, c.result);
    EXPECT_EQ(shown.substr(0, shown.find('|')), TrimRight("Number: " + std::string(c.given)));
    EXPECT_NE(shown.find("Enter or edit number.  Press ESC to erase present number."), std::string::npos);
  }
}

}  // namespace
