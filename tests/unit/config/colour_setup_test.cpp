// The colour setup on the simulated machine: COLOR or MONO, the editor's
// steps and skip rules, its live example window, how it ends and what it
// stores, a blinking highlight from a hand-edited file, and the editor started
// while the monochrome scheme is in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/setup_fixture.h"
#include "formats/text.h"
#include "tx66/config/colour_setup.h"

namespace {

const std::string Enter = "\r";

class ColourSetupTest : public SetupTest {
 protected:
  // The colours in use from PackedColours, then the colour setup.
  void RunColourSetup(int16_t packed, int16_t useMono = 0) {
    c().PackedColours = packed;
    c().UseMono = useMono;
    SetColours(*p);
    ColourSetup(*p);
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
  // Chooses COLOR in the first list, then gives the editor the keys.
  void ThenEdit(const std::vector<int16_t>& keys) {
    sim.ThenType(Enter);
    sim.Then([keys](SimMachine& m) {
      for (int16_t k : keys) m.Key(k);
    });
  }
};

constexpr int16_t EnterKey = key::Enter;

TEST_F(ColourSetupTest, TheEditorStepsAndSkipsAndStoresThePackedColours) {
  struct {
    const char* name;
    int16_t packed;  // highlight * 256 + window fore * 16 + window back
    std::vector<int16_t> keys;
    int16_t stored;
  } cases[] = {
      {"back past a foreground, 7 to 0", 14 * 256 + 7 * 16 + 6, {key::Right, EnterKey}, 14 * 256 + 7 * 16 + 0},
      {"back past both foregrounds", 2 * 256 + 1 * 16 + 0, {key::Right, EnterKey}, 2 * 256 + 1 * 16 + 3},
      {"back down, 0 to 7", 3825, {key::Left, key::Left, EnterKey}, 14 * 256 + 15 * 16 + 7},
      {"highlight up, 15 to 0, past the back", 15 * 256 + 1 * 16 + 0, {key::PgUp, EnterKey}, 1 * 256 + 1 * 16 + 0},
      {"highlight up round", 3825, {key::PgUp, key::PgUp, key::PgUp, key::PgUp, EnterKey}, 3 * 256 + 15 * 16 + 1},
      {"highlight down past the back to 15", 1 * 256 + 15 * 16 + 0, {key::PgDn, EnterKey}, 15 * 256 + 15 * 16 + 0},
      {"window fore up past the back", 14 * 256 + 15 * 16 + 0, {key::Up, EnterKey}, 14 * 256 + 1 * 16 + 0},
      {"window fore down past the back", 14 * 256 + 2 * 16 + 1, {key::Down, EnterKey}, 14 * 256 + 0 * 16 + 1},
      {"a blinking highlight kept as it is", 20 * 256 + 15 * 16 + 1, {EnterKey}, 20 * 256 + 15 * 16 + 1},
      {"a blinking highlight stepped up", 20 * 256 + 15 * 16 + 1, {key::PgUp, EnterKey}, 5 * 256 + 15 * 16 + 1},
      {"a blinking highlight stepped down", 20 * 256 + 15 * 16 + 1, {key::PgDn, EnterKey}, 3 * 256 + 15 * 16 + 1},
      {"ESC ends and stores", 3825, {key::Up, key::Esc}, 14 * 256 + 0 * 16 + 1},
      {"F10 ends and stores", 3825, {key::PgDn, key::F10}, 13 * 256 + 15 * 16 + 1},
      {"other keys change nothing", 3825, {'x', key::Home, EnterKey}, 3825},
  };
  for (const auto& cs : cases) {
    ThenEdit(cs.keys);
    RunColourSetup(cs.packed);
    EXPECT_EQ(c().PackedColours, cs.stored) << cs.name;
    EXPECT_EQ(c().UseMono, 0) << cs.name;
    // The colours in use are derived from what was stored.
    EXPECT_EQ(p->colours.WindowBack, cs.stored & 7) << cs.name;
    EXPECT_EQ(p->colours.WindowFore, (cs.stored >> 4) & 15) << cs.name;
  }
}

TEST_F(ColourSetupTest, TheExampleWindowFollowsEveryStep) {
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Highlight your selection & press ENTER or click on selection with mouse"),
              std::string::npos)
        << m.ScreenDump();
    EXPECT_NE(m.FindRow("COLOR"), 0);
    EXPECT_NE(m.FindRow("MONO"), 0);
    m.Type(Enter);
  });
  size_t notes = 0;
  sim.Then([&notes](SimMachine& m) {
    EXPECT_NE(m.RowText(25).find("Fore: \x18 \x19   Back: \x1B \x1A  Selected Fore: PgUp PgDn, RETURN to set"),
              std::string::npos)
        << m.ScreenDump();
    EXPECT_NE(m.RowText(9).find("[COLOR SETUP FOR WINDOWS]"), std::string::npos);
    EXPECT_EQ(m.Text(13, 23, 35), "SELECTED NUMBER EXAMPLE   Fore: 14 ");
    EXPECT_EQ(m.Attr(13, 23), 0x1E);
    EXPECT_EQ(m.Text(11, 20, 42), "MAIN MENU EXAMPLE     Fore: 15    Back: 1 ");
    EXPECT_EQ(m.Attr(11, 20), 0x1F);
    notes = m.speaker.notes.size();
    m.Key(key::Right);
    m.Key(key::PgDn);
    m.Type("x");
  });
  sim.Then([&notes](SimMachine& m) {
    EXPECT_EQ(m.Text(13, 23, 35), "SELECTED NUMBER EXAMPLE   Fore: 13 ") << m.ScreenDump();
    EXPECT_EQ(m.Attr(13, 23), 0x2D);
    EXPECT_EQ(m.Text(11, 20, 42), "MAIN MENU EXAMPLE     Fore: 15    Back: 2 ");
    EXPECT_EQ(m.Attr(11, 20), 0x2F);
    EXPECT_EQ(m.Attr(10, 15), 0x2F);  // the window itself
    EXPECT_EQ(m.speaker.notes.size(), notes + 1);  // the unknown key's tone
    m.Type(Enter);
  });
  RunColourSetup(3825);
  EXPECT_EQ(c().PackedColours, 13 * 256 + 15 * 16 + 2);
}

TEST_F(ColourSetupTest, MonoOrACancelledChoiceKeepsThePackedColours) {
  struct {
    std::vector<int16_t> keys;
    int16_t useMono;
  } cases[] = {
      {{key::Down, EnterKey}, 1},  // MONO
      {{key::Esc}, 0},             // cancelled
  };
  for (const auto& cs : cases) {
    sim.Then([&](SimMachine& m) {
      for (int16_t k : cs.keys) m.Key(k);
    });
    RunColourSetup(756);
    EXPECT_EQ(c().UseMono, cs.useMono);
    EXPECT_EQ(c().PackedColours, 756);
    EXPECT_EQ(p->colours.WindowBack, cs.useMono ? 7 : 4);
  }
}

// COLOR chosen while the monochrome scheme is in use starts the editor from
// its colours (foregrounds 0, background 7), so ENTER at once stores 7.
TEST_F(ColourSetupTest, ColorAfterMonoStartsFromTheMonochromeColours) {
  // A later visit: the scheme read from the file, MONO highlighted.
  sim.Then([](SimMachine& m) {
    const int row = m.FindRow("MONO");
    ASSERT_NE(row, 0) << m.ScreenDump();
    const int col = static_cast<int>(m.RowText(row).find("MONO")) + 1;
    EXPECT_EQ(m.Attr(row, col), 0x07);  // the highlight bar of the monochrome list
    m.Key(key::Up);
    m.Type(Enter);
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(m.Text(11, 20, 41), "MAIN MENU EXAMPLE     Fore: 0    Back: 7 ") << m.ScreenDump();
    m.Type(Enter);
  });
  RunColourSetup(3825, 1);
  EXPECT_EQ(c().PackedColours, 7);
  EXPECT_EQ(c().UseMono, 0);

  // The same visit: MONO, then COLOR, then SAVE AND EXIT.
  Start(DefaultLine1);
  ThenChoose(ColourItem, ColourItem);
  sim.Then([](SimMachine& m) {
    m.Key(key::Down);
    m.Type(Enter);  // MONO
  });
  sim.Then([](SimMachine& m) {
    EXPECT_EQ(TrimRight(m.Text(10, 31, 5)), "OFF") << m.ScreenDump();
    m.Type(Enter);  // COLOR, the item
  });
  sim.Then([](SimMachine& m) {
    m.Key(key::Up);
    m.Type(Enter);  // COLOR, the scheme
  });
  sim.ThenType(Enter);  // the editor, at once
  ThenChoose(ColourItem, SaveItem);
  Run();
  EXPECT_EQ(Line1(), "0,0,1,0,0,0,0,7,0,0\r\n");
}

}  // namespace
