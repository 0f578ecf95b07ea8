// The return-address editor on the simulated machine, opened from the setup
// menu: the window and its lines, Up and Down going round, each edit stored
// at once, F10 clearing all four lines, ESC keeping the edits, the double
// quote refused, a line longer than the window, and EXIT (NO SAVE) putting
// the address of the visit's start back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "config/setup_fixture.h"
#include "formats/text.h"

namespace {

const std::string Esc(1, key::Esc);
const std::string LongLine = "Flat 12, The Old Rectory, Long Lane";  // 35 characters

class ReturnAddressTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    c().ReturnAddress[4] = LongLine;
    ThenChoose(ColourItem, AddressItem);
  }
  std::array<std::string, 5>& Address() { return c().ReturnAddress; }
};

int CursorRow(SimMachine& m) { return m.Video().GetCursor().row; }

TEST_F(ReturnAddressTest, LinesGoRoundAndEditsAreStoredAtOnceAndKeptByEsc) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Enter or edit return address;   F10 to clear, ESC when done"), std::string::npos)
        << m.ScreenDump();
    EXPECT_NE(m.RowText(11).find("[RETURN ADDRESS]"), std::string::npos);
    EXPECT_EQ(TrimRight(m.Text(12, 25, 32)), "Ann Archer");
    EXPECT_EQ(TrimRight(m.Text(14, 25, 32)), "Springfield");
    EXPECT_EQ(m.Text(15, 25, 33), LongLine.substr(0, 32) + "\xB3");  // cut at the frame
    EXPECT_EQ(CursorRow(m), 12);
    m.Key(key::Up);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(CursorRow(m), 15) << "Up on line 1 goes to line 4";
    m.Key(key::Down);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(CursorRow(m), 12) << "Down on line 4 goes to line 1";
    EXPECT_EQ(Address()[4], LongLine);  // passed through, not edited: whole
    m.Type("Dr \"");  // the quote is refused
    m.Key(key::Down);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Address()[1], "Dr Ann Archer") << m.ScreenDump();
    EXPECT_EQ(CursorRow(m), 13);
    EXPECT_EQ(TrimRight(m.Text(12, 25, 32)), "Dr Ann Archer");
    EXPECT_EQ(m.Attr(12, 25), 0x1F);  // rewritten in the window's colours
    m.Key(key::Down);
    m.Key(key::Down);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(CursorRow(m), 15);
    m.Key(key::End);
    m.Type("X\r");  // edited: now cut to the field
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Address()[4], LongLine.substr(0, 31) + "X");
    EXPECT_EQ(CursorRow(m), 12) << "ENTER on line 4 goes to line 1";
    m.Type(Esc);
  });
  sim.Then([this](SimMachine& m) {
    EXPECT_EQ(Address()[1], "Dr Ann Archer") << m.ScreenDump();  // ESC keeps the edits
    EXPECT_NE(m.RowText(9).find("PROGRAM SETUP"), std::string::npos);
    m.Key(key::Up);
    m.Key(key::Up);
    m.Type("\r");  // EXIT (NO SAVE)
  });
  Run();
  EXPECT_EQ(Address(), (std::array<std::string, 5>{"", "Ann Archer", "1 Main St", "Springfield", LongLine}));
}

TEST_F(ReturnAddressTest, F10ClearsAllFourLinesAndSaveStoresThem) {
  sim.Then([](SimMachine& m) {
    m.Key(key::Down);
    m.Key(key::F10);
  });
  sim.Then([this](SimMachine& m) {
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Address()[n], "") << n;
    for (int row = 12; row <= 15; ++row) EXPECT_EQ(TrimRight(m.Text(row, 25, 32)), "") << m.ScreenDump();
    EXPECT_EQ(CursorRow(m), 12) << "back on line 1";
    m.Type("P.O. Box 7\r");
  });
  sim.ThenType(Esc);
  ThenChoose(AddressItem, SaveItem);
  Run();
  std::string file = DefaultLine1 + std::string("\r\n\"ATZ\"\r\n\"P.O. Box 7\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n");
  for (int i = 0; i < 5; ++i) file += "\"\"\r\n";
  file += "\"9,\"\r\n";
  for (int i = 0; i < 9; ++i) file += "\"\"\r\n";
  EXPECT_EQ(dir.Read("TELOX.CFG"), file);
}

}  // namespace
