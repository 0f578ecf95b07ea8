// The lines of the call log: writing an entry, reading lines back, the range
// dates and their keys.
#include <gtest/gtest.h>

#include <string>

#include "formats/log_line.h"

namespace {

TEST(LogLine, HeaderAndEntryLines) {
  const auto& h = calllog::HeaderLines();
  EXPECT_EQ(h[0], std::string(80, '='));
  EXPECT_EQ(h[1], "                                   TELOX LOG");
  EXPECT_EQ(h[3], "DATE       TIME     LENGTH    CALLED");
  EXPECT_EQ(h[4], std::string(80, '-'));
  // One blank separates date, time and length, two stand before the name and three before the
  // phone. Reading back depends on these widths: in the next test "Two  blanks" stays one name,
  // because two blanks do not split off the number.
  EXPECT_EQ(calllog::EntryLine("05-19-1991", "14:05:09", "00:03:07", "Smith, John", "9,5551234"),
            "05-19-1991 14:05:09 00:03:07  Smith, John   9,5551234");
  EXPECT_EQ(calllog::NoteLine("call back"), "     call back");
}

TEST(LogLine, KindsAndEntries) {
  struct {
    std::string line;
    calllog::LineKind kind;
    bool parses;
    std::string name, phone;
  } cases[] = {
      {"05-19-1991 14:05:09 00:03:07  Smith, John   9,5551234", calllog::LineKind::Entry, true, "Smith, John",
       "9,5551234"},
      {"05-19-1991 14:05:09 00:03:07  Number from Keyboard   ", calllog::LineKind::Entry, true,
       "Number from Keyboard", ""},
      {"05-19-1991 14:05:09 00:03:07  Two  blanks   555 12 34", calllog::LineKind::Entry, true, "Two  blanks",
       "555 12 34"},
      {"05-19-1991 garbage", calllog::LineKind::Entry, false, "", ""},
      {"13-19-1991 14:05:09 00:03:07  Month 13   5", calllog::LineKind::Other, false, "", ""},
      {"     a note", calllog::LineKind::Note, false, "", ""},
      {"     ", calllog::LineKind::Note, false, "", ""},
      {"", calllog::LineKind::Other, false, "", ""},
      {"Smith called", calllog::LineKind::Other, false, "", ""},
  };
  // The start of the line decides the kind: a valid date makes an Entry even when garbage follows,
  // and only ParseEntry then refuses it. Month 13 is no date and gives Other. A line of kind Entry
  // therefore does not promise readable fields.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(calllog::KindOf(c.line), c.kind);
    calllog::Entry e;
    ASSERT_EQ(calllog::ParseEntry(c.line, e), c.parses);
    if (!c.parses) continue;
    EXPECT_EQ(e.date, "05-19-1991");
    EXPECT_EQ(e.time, "14:05:09");
    EXPECT_EQ(e.length, "00:03:07");
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.phone, c.phone);
  }
  EXPECT_EQ(calllog::NoteText("     a note  "), "a note");
  // At most five leading blanks come off, the indent that NoteLine writes: eight leave three, and
  // the two in front of "short" both go.
  EXPECT_EQ(calllog::NoteText("        indented"), "   indented");
  EXPECT_EQ(calllog::NoteText("  short"), "short");
}

TEST(LogLine, SecondsOfLength) {
  EXPECT_EQ(calllog::SecondsOf("00:03:07"), 187);
  EXPECT_EQ(calllog::SecondsOf("01:02:05"), 3725);
  EXPECT_EQ(calllog::SecondsOf("123:00:01"), 442801);
  EXPECT_EQ(calllog::SecondsOf("00:60:00"), -1);
  EXPECT_EQ(calllog::SecondsOf("00:00:6x"), -1);
  EXPECT_EQ(calllog::SecondsOf(":00:00"), -1);
}

TEST(LogLine, RangeDates) {
  struct {
    const char* date;
    bool valid;
  } cases[] = {
      {"", true},          {"05191991", true},  {"04311991", true},  {"1311991", false}, {"13011991", false},
      {"02301991", false}, {"01011989", false}, {"00011991", false}, {"01329000", false}, {"12319000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // An empty date counts as valid. April 31 passes while February 30 does not, so a date
    // accepted here need not exist in the calendar.
    EXPECT_EQ(calllog::ValidDate(c.date), c.valid);
  }
  EXPECT_EQ(calllog::DateKey("05-19-1991"), "19910519");
  EXPECT_EQ(calllog::DateKey("05191991"), "19910519");
  // Of two "-" in a row only the first goes; a note line's key starts blank.
  EXPECT_EQ(calllog::DateKey("05--19-1991"), "9199105-1");
  EXPECT_EQ(calllog::DateKey("---"), "-");
  EXPECT_EQ(calllog::DateKey("     a no"), " a no    ");
  EXPECT_LT(calllog::DateKey("12311990"), calllog::DateKey("01011991"));
}

}  // namespace

namespace {

// The lines a splitter gives for a text fed in blocks of `block` bytes.
std::vector<std::string> SplitInBlocks(const std::string& text, size_t block, size_t maxLine) {
  calllog::LineSplitter splitter(maxLine);
  std::vector<std::string> lines;
  size_t at = 0;
  std::string_view line;
  for (;;) {
    while (splitter.Next(line)) lines.push_back(std::string(line) + (splitter.LastCut() ? "~" : ""));
    if (splitter.Ended()) return lines;
    // The position runs on past the end of the text, and substr would throw there without the min.
    // The empty piece it gives instead tells the splitter that no more data comes; without it a
    // text lacking Ctrl-Z would never reach Ended.
    const std::string_view piece = std::string_view(text).substr(std::min(at, text.size()), block);
    at += block;
    splitter.Feed(piece);
  }
}

TEST(LogLine, LinesReadBlockByBlock) {
  using Lines = std::vector<std::string>;
  struct {
    std::string text;
    Lines lines;  // a line cut to the longest kept ends with "~"
  } cases[] = {
      {"", {}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\nb\x1a\r\nafter the end", {"a", "b"}},
      {"a\r\n\x1a", {"a"}},
      {"abcdefgh\r\nabcd\r\nxy", {"abcdef~", "abcd", "xy"}},  // kept: 6 bytes
      {std::string(100, 'x'), {"xxxxxx~"}},                    // no line end at all
  };
  for (const auto& c : cases) {
    // Blocks of one byte part every CR from its LF, so the splitter must remember across Feed
    // calls that a line end is half read. 1000 bytes hold each text whole, and the lines must be
    // the same.
    for (size_t block : {1, 2, 3, 7, 1000}) {
      SCOPED_TRACE(testing::PrintToString(c.text) + " in blocks of " + std::to_string(block));
      EXPECT_EQ(SplitInBlocks(c.text, block, 6), c.lines);
    }
  }
}

}  // namespace
