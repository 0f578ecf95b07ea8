// The file picker: the directory search that counts or fills 22-character
// entries, and the pop-up list of the files it finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/toolkit_fixture.h"
#include "tx66/toolkit/popdir.h"

namespace {

class PopdirTest : public ToolkitTest {
 protected:
  // POPDIR as the directory chooser calls it.
  int Pick(const std::string& pattern) {
    std::string position = "8:38";
    int shadow = 1, clockRow = 3;
    attrCount = 0;
    name = "stale";
    return POPDIR(tk(), pattern, 10, 15, 1, 15, 1, position, shadow, attrCount, name, clockRow);
  }
  int attrCount = 0;
  std::string name;
};

TEST_F(PopdirTest, ListsTheFilesAndReturnsTheChosenOne) {
  for (const char* f : {"PHONE.DIR", "b.dir", "A.DIR", "NOTES.TXT"}) dir.Write(f, "x");
  struct {
    std::vector<int16_t> keys;
    std::string name;
  } cases[] = {{{-80, -80, 13}, " PHONE.DIR"}, {{13}, " A.DIR"}, {{27}, ""}};
  for (const auto& c : cases) {
    sim.Then([&](SimMachine& m) {
      const int title = m.FindRow("*.DIR");
      ASSERT_NE(title, 0) << m.ScreenDump();
      // The items follow the title and the separator, each after one blank.
      EXPECT_EQ(m.Text(title + 2, 38, 10), " A.DIR    ");
      EXPECT_EQ(m.Text(title + 3, 38, 10), " B.DIR    ");
      EXPECT_EQ(m.Text(title + 4, 38, 10), " PHONE.DIR");
      EXPECT_EQ(m.FindRow("NOTES"), 0);
      for (int16_t k : c.keys) m.Key(k);
    });
    EXPECT_EQ(Pick("*.DIR"), 0);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(attrCount, 3);
  }
}

TEST_F(PopdirTest, NothingFoundShowsNothing) {
  struct {
    std::string pattern;
    int16_t errorNumber;
  } cases[] = {{"*.DIR", 0}, {"C:\\NO\\SUCH\\*.DIR", 0}, {"A:\\*.DIR", 71}};
  for (const auto& c : cases) {
    tk().ErrorNumber = 0;
    EXPECT_EQ(Pick(c.pattern), -2) << c.pattern;
    EXPECT_EQ(attrCount, 0) << c.pattern;
    EXPECT_EQ(name, "") << c.pattern;
    EXPECT_EQ(tk().ErrorNumber, c.errorNumber) << c.pattern;
    EXPECT_EQ(sim.FindRow("DIR"), 0) << sim.ScreenDump();
  }
}

TEST_F(PopdirTest, FindFilesCountsOrFillsEntries) {
  dir.Write("ABCDEFGH.DIR", std::string(0x0102, 'x'));  // 12 characters, 258 bytes
  dir.Write("AB.DIR", "");
  dir.Write("A-LONG-NAME-OF-A-FILE.DIR", "");
  std::filesystem::create_directory(dir.File("SUB.DIR"));
  const std::string untouched = "0123456789abcdefghijkl";

  std::vector<std::string> texts(5, untouched);
  int attrCount = 0x8000;  // count only
  FindFiles(tk(), "*.DIR", texts, attrCount);
  EXPECT_EQ(attrCount, 3);
  for (const auto& t : texts) EXPECT_EQ(t, untouched);

  attrCount = 0;
  FindFiles(tk(), "*.DIR", texts, attrCount);
  ASSERT_EQ(attrCount, 3);
  // Sorted by name: A-LONG..., AB, ABCDEFGH.
  EXPECT_EQ(texts[0].substr(0, 26), std::string("A-LONG-NAME-OF-A-FILE.DIR") + '\0');
  EXPECT_EQ(texts[0][26], '\x20');  // the attribute byte after a long name's 0
  // A short name: its 0, then what was there, then the attribute.
  EXPECT_EQ(texts[1].substr(0, 13), std::string("AB.DIR") + '\0' + "789abc");
  EXPECT_EQ(texts[1][13], '\x20');
  ASSERT_EQ(texts[2].size(), 22u);
  EXPECT_EQ(texts[2].substr(0, 13), std::string("ABCDEFGH.DIR") + '\0');
  EXPECT_EQ(texts[2][13], '\x20');                            // archive
  EXPECT_EQ(texts[2].substr(18, 4), std::string("\x02\x01\0\0", 4));  // size, low byte first
  EXPECT_EQ(texts[3], untouched);

  // Attribute 10h lists directories too, with nothing to tell them apart.
  attrCount = 0x10;
  FindFiles(tk(), "*.DIR", texts, attrCount);
  EXPECT_EQ(attrCount, 4);
  EXPECT_EQ(texts[3].substr(0, 8), std::string("SUB.DIR") + '\0');
  EXPECT_EQ(texts[3][13], '\x10');

  // A bad path fails the search without the trap; a drive that is not ready
  // reaches it.
  tk().ErrorNumber = 0;
  attrCount = 0;
  FindFiles(tk(), "C:\\MISSING\\*.*", texts, attrCount);
  EXPECT_EQ(attrCount, -1);
  EXPECT_EQ(tk().ErrorNumber, 0);
  attrCount = 0;
  FindFiles(tk(), "Q:\\*.*", texts, attrCount);
  EXPECT_EQ(attrCount, -1);
  EXPECT_EQ(tk().ErrorNumber, 71);
}

TEST_F(PopdirTest, LongNamesAreListedWhole) {
  dir.Write("A-LONG-NAME-OF-A-FILE.DIR", "");
  sim.ThenKey(13);
  EXPECT_EQ(Pick("*.DIR"), 0);
  EXPECT_EQ(name, " A-LONG-NAME-OF-A-FILE.DIR");
}

// A name longer than the screen has room for is shown cut, so the window's
// right frame stays on the screen; the name chosen comes back whole.
TEST_F(PopdirTest, ANameTooLongForTheScreenIsShownCut) {
  const std::string longName = std::string(200, 'N') + ".DIR";
  dir.Write(longName, "");
  sim.Then([](SimMachine& m) {
    const int title = m.FindRow("*.DIR");
    ASSERT_NE(title, 0) << m.ScreenDump();
    EXPECT_EQ(m.Text(title + 2, 38, 42), " " + std::string(41, 'N'));
    EXPECT_EQ(m.Video().Char(title + 2, 80), 0xb3);  // the right frame in the last column
    m.Key(13);
  });
  EXPECT_EQ(Pick("*.DIR"), 0);
  EXPECT_EQ(name, " " + longName);
}

}  // namespace
