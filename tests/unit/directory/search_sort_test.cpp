// Search and sort: the keys of each sort type, the order the shell sort gives
// (equal keys included), the list lines, and the search in file order with its
// repeat and not-found report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/text.h"
#include "support/fixture.h"
#include "tx66/directory/search_sort.h"

namespace {

struct Entry {
  Entry(std::string n, std::string a1 = "", std::string a2 = "", std::string a3 = "", std::string ph = "",
        std::string no = "")
      : name(n), address1(a1), address2(a2), address3(a3), phone(ph), note(no) {}
  std::string name, address1, address2, address3, phone, note;
};

class SearchSortTest : public SimTest {
 protected:
  // The entries in file order, in memory as a load leaves them, sorted.
  void Load(const std::vector<Entry>& entries, int sortType) {
    auto& d = p->dir;
    p->Configuration.SortType = static_cast<int16_t>(sortType);
    p->start.SizeLimit = 501;
    d.DirectoryEntries.assign(p->start.SizeLimit + 2, DirectoryRecord{});
    d.SortKeys.assign(p->start.SizeLimit + 1, SortKey{});
    d.RecordCount = static_cast<int16_t>(entries.size() + 1);
    for (size_t i = 0; i < entries.size(); ++i) {
      DirectoryRecord& r = d.DirectoryEntries[i + 1];
      const Entry& e = entries[i];
      r.SetField(1, e.name);
      r.SetField(2, e.address1);
      r.SetField(3, e.address2);
      r.SetField(4, e.address3);
      r.SetField(5, e.phone);
      r.SetField(6, e.note);
    }
    RebuildSortKeys(*p);
  }
  // The list lines in display order.
  std::vector<std::string> Lines() const {
    return {p->dir.ListLines.begin() + 1, p->dir.ListLines.begin() + p->dir.RecordCount};
  }
  // The file records of the entries in display order.
  std::vector<int> Records() const {
    std::vector<int> r;
    for (int i = 1; i < p->dir.RecordCount; ++i) r.push_back(p->dir.SortKeys[i].RecordNumber);
    return r;
  }
};

TEST_F(SearchSortTest, KeyOfEachSortType) {
  DirectoryRecord r;
  for (int f = 1; f <= 6; ++f) r.SetField(f, std::string(1, static_cast<char>('0' + f)) + " field");
  r.SetField(5, "  b555 ");
  p->Configuration.PrefixTable[2] = "1-";
  struct {
    int sortType;
    std::string key;
  } cases[] = {{0, "1 field"}, {1, "1 field"}, {2, "2 field"}, {3, "3 field"}, {4, "4 field"},
               {5, "1-555"},   {6, "6 field"}, {7, "1 field"}, {-1, "1 field"}};
  for (const auto& c : cases) {
    p->Configuration.SortType = static_cast<int16_t>(c.sortType);
    EXPECT_EQ(SortKeyOf(*p, r), PadField(c.key, 32)) << c.sortType;
  }
}

TEST_F(SearchSortTest, OrderOfTheList) {
  struct {
    const char* name;
    int sortType;
    std::vector<Entry> entries;
    std::vector<std::string> lines;
    std::vector<int> records;
  } cases[] = {
      {"file order", 0, {{"Carol"}, {"alice"}, {"Bob"}}, {"Carol", "alice", "Bob"}, {2, 3, 4}},
      // a to z compare as A to Z.
      {"by name", 1, {{"Carol"}, {"alice"}, {"Bob"}}, {"alice", "Bob", "Carol"}, {3, 4, 2}},
      // Equal keys keep the order this sort gives them, which is not the file order.
      {"equal keys", 1, {{"Baker"}, {"adams"}, {"ADAMS"}}, {"ADAMS", "adams", "Baker"}, {4, 3, 2}},
      {"equal keys that stay", 1, {{"smith"}, {"Adams"}, {"SMITH"}}, {"Adams", "smith", "SMITH"}, {3, 2, 4}},
      // A blank sorts before every printable character, and bytes above 127
      // after the letters.
      {"blank first", 1, {{"SMITHSON"}, {"\x80zzy"}, {"SMITH"}, {"AL B"}, {"ALAN"}},
       {"AL B", "ALAN", "SMITH", "SMITHSON", "\x80zzy"}, {5, 6, 4, 2, 3}},
      {"upper-casing only a to z", 1, {{"_x"}, {"ax"}}, {"ax", "_x"}, {3, 2}},
      {"by address 1", 2, {{"One", "Zeta"}, {"Two", "Alpha"}}, {"Two", "One"}, {3, 2}},
      {"by address 2", 3, {{"One", "", "b"}, {"Two", "", "a"}}, {"Two", "One"}, {3, 2}},
      {"by address 3", 4, {{"One", "", "", "b"}, {"Two", "", "", "a"}}, {"Two", "One"}, {3, 2}},
      // The phone number sorts expanded: A is 1-.
      {"by phone", 5, {{"Plain", "", "", "", "555-1234"}, {"Prefixed", "", "", "", "A555-1234"}},
       {"Prefixed", "Plain"}, {3, 2}},
      // The list shows the notes, an empty note first.
      {"by note", 6, {{"One", "", "", "", "", "zebra"}, {"Two"}, {"Three", "", "", "", "", "ant"}},
       {"", "ant", "zebra"}, {3, 4, 2}},
      {"unknown sort type", 9, {{"Carol"}, {"alice"}}, {"Carol", "alice"}, {2, 3}},
      {"negative sort type", -3, {{"Carol"}, {"alice"}}, {"Carol", "alice"}, {2, 3}},
  };
  for (const auto& c : cases) {
    p->Configuration.PrefixTable[1] = "1-";
    Load(c.entries, c.sortType);
    EXPECT_EQ(Lines(), c.lines) << c.name;
    EXPECT_EQ(Records(), c.records) << c.name;
  }
}

// Many equal keys in three spellings: the order among them is the one the
// shell sort's exchanges give, many gaps and passes deep.
TEST_F(SearchSortTest, ManyEqualKeysKeepTheOrderOfTheShellSort) {
  const char* names[] = {"smith", "Smith", "SMITH", "jones", "Adams"};
  std::vector<Entry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back(Entry{names[(i * 7 + i / 5) % 5]});
  Load(entries, 1);
  EXPECT_EQ(Records(), (std::vector<int>{22, 13, 4,  20, 36, 29, 38, 11, 15, 17, 24, 33, 6,  40,
                                         8,  31, 12, 7,  5,  19, 2,  3,  14, 25, 26, 27, 28, 9,
                                         10, 21, 32, 23, 34, 35, 16, 37, 18, 39, 30, 41}));
  // Sorting again changes nothing, and the lines follow the keys.
  RebuildSortKeys(*p);
  EXPECT_EQ(Records().front(), 22);
  EXPECT_EQ(Lines().front(), "Adams");
  EXPECT_EQ(Lines().back(), "smith");
}

// A key compares by all its 32 bytes: a difference in the last one counts,
// and bytes above 127 sort after every letter in any word of the key.
TEST_F(SearchSortTest, TheWholeKeyCounts) {
  const std::string base(31, 'a');
  Load({{base + "c"}, {base + "B"}, {std::string(8, 'a') + "\xE9"}, {std::string(8, 'A') + "z"}}, 1);
  EXPECT_EQ(Records(), (std::vector<int>{3, 2, 5, 4}));
}

TEST_F(SearchSortTest, SortingSaysSoAndSoundsTheHighTone) {
  struct {
    int sortType;
    size_t entries;
    std::string status;
  } cases[] = {{1, 3, "Sorting  3 records - - please wait..."},  // "Sorting " + " 3"
               {6, 0, "Sorting  0 records - - please wait..."},
               {0, 3, "Reading the directory...please wait..."},
               {8, 3, "Reading the directory...please wait..."}};
  for (const auto& c : cases) {
    sim.speaker.notes.clear();
    Load(std::vector<Entry>(c.entries, Entry{"X"}), c.sortType);
    EXPECT_NE(sim.RowText(25).find(c.status), std::string::npos) << c.sortType << sim.RowText(25);
    const bool tone = !sim.speaker.notes.empty() && sim.speaker.notes.back().frequency == 1760;
    EXPECT_EQ(tone, c.status.starts_with("Sorting")) << c.sortType;
  }
}

TEST_F(SearchSortTest, RebuildingFollowsTheEntriesInMemory) {
  Load({{"Carol"}, {"Alice"}}, 1);
  p->dir.DirectoryEntries[2].SetField(1, "Zed");
  RebuildSortKeys(*p);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Carol", "Zed"}));
}

class SearchTest : public SearchSortTest {
 protected:
  void SetUp() override {
    // Sorted by name, so that display order differs from file order.
    Load({{"Zimmer", "", "", "", "", "ask for smith"},
          {"Adams"},
          {"Young", "12 Smithfield Rd"},
          {"Baker", "", "", "", "SMI 555"}},
         1);
  }
  // A step that checks the not-found report and ends its wait.
  void ThenNotFound(const std::string& text) {
    sim.Then([this, text](SimMachine& m) {
      EXPECT_NE(m.RowText(25).find("\"" + text + "\" NOT FOUND"), std::string::npos) << m.ScreenDump();
      const ColourVariables& c = p->colours;
      EXPECT_EQ(m.Attr(24, 10), (c.PanelBack & 7) * 16 + c.WindowFore);  // the blank window on row 24
      ++reports;
      m.Key(27);
    });
  }
  int reports = 0;
};

TEST_F(SearchTest, FindsInFileOrderRepeatsAndDoesNotWrap) {
  int16_t hit = 0;
  sim.Then([](SimMachine& m) {
    EXPECT_NE(m.FindRow("E N T E R   S E A R C H   S T R I N G"), 0) << m.ScreenDump();
    EXPECT_EQ(m.Text(24, 24, 12), "Search for: ");
    m.Type("  smi \r");
  });
  SearchDirectory(*p, 0, hit);
  EXPECT_EQ(hit, 1);  // the note of the first entry in the file
  EXPECT_EQ(p->sel.SearchText, "smi");
  SearchDirectory(*p, -1, hit);
  EXPECT_EQ(hit, 3);  // the address
  SearchDirectory(*p, -1, hit);
  EXPECT_EQ(hit, 4);  // the phone as stored
  ThenNotFound("smi");
  SearchDirectory(*p, -1, hit);
  EXPECT_EQ(hit, 4);
  ThenNotFound("smi");
  SearchDirectory(*p, -1, hit);
  EXPECT_EQ(hit, 4);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(sim.ScriptDone());
}

// The search is case-blind on the stored text, a needle may end on a
// field's last byte, and fields do not run into each other.
TEST_F(SearchTest, CaseBlindAndWithinOneField) {
  Load({{"ab", std::string(30, ' ') + "cD"}, {std::string(31, ' ') + "x", "yz"}, {"o'BRIEN"}}, 1);
  struct {
    std::string text;
    int16_t hit;
  } cases[] = {{"cd", 1}, {"CD", 1}, {"o'brien", 3}, {"xy", 0}, {"X", 2}};
  for (const auto& c : cases) {
    int16_t hit = 0;
    p->sel.SearchText = c.text;
    if (c.hit == 0) sim.ThenKey(27);  // the not-found report
    SearchDirectory(*p, -1, hit);
    EXPECT_EQ(hit, c.hit) << c.text;
  }
}

TEST_F(SearchTest, NothingToSearchFor) {
  // An empty text searches nothing and says nothing; the hit stays.
  int16_t hit = 2;
  sim.ThenType("   \r");
  SearchDirectory(*p, 0, hit);
  EXPECT_EQ(hit, 2);
  EXPECT_EQ(p->sel.SearchText, "");
  // An empty directory gives the report at once.
  Load({}, 1);
  hit = 0;
  sim.ThenType("x\r");
  ThenNotFound("x");
  SearchDirectory(*p, 0, hit);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(reports, 1);
}

TEST_F(SearchTest, TheTextHoldsAtMost22Characters) {
  int16_t hit = 0;
  sim.ThenType("abcdefghijklmnopqrstuvwxyz\r");
  sim.ThenKey(27);  // the not-found report
  SearchDirectory(*p, 0, hit);
  EXPECT_EQ(p->sel.SearchText.size(), 22u);
  EXPECT_TRUE(p->sel.SearchText.starts_with("abcdefghijklmnopqrstu")) << p->sel.SearchText;
}

}  // namespace
