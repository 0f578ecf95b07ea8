// The shared file formats: texts and numbers, the directory record, the item
// reader of text files and TELOX.CFG.
#include <gtest/gtest.h>

#include <string>

#include "formats/config_file.h"
#include "formats/directory_record.h"
#include "formats/items.h"
#include "formats/text.h"

using namespace std::string_literals;

// --- texts and numbers ---

TEST(Text, UpperChangesOnlyAToZ) {
  // The backquote and the opening brace stand directly before "a" and after "z" in ASCII, so a
  // range one character too wide would change them. The two bytes above 127 must pass through even
  // where char is signed.
  EXPECT_EQ(Upper("abz AZ 09 {}`\x81\xa4"), "ABZ AZ 09 {}`\x81\xa4");
}

TEST(Text, TrimAndPad) {
  struct {
    std::string in;
    std::string right, both, padded4;
  } cases[] = {
      {"", "", "", "    "},
      {"  a b  ", "  a b", "a b", "  a "},
      {"abcdef", "abcdef", "abcdef", "abcd"},
      {"\tx ", "\tx", "\tx", "\tx  "},  // only blanks are trimmed
      {"   ", "", "", "    "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
    EXPECT_EQ(Trim(c.in), c.both) << c.in;
    EXPECT_EQ(PadField(c.in, 4), c.padded4) << c.in;
  }
  EXPECT_EQ(PadField("abc", 0), "");
  EXPECT_EQ(PadField("abc", -1), "");
}

// One text as one field.
TEST(Text, FieldsContainUpperIsCaseBlindOnTheText) {
  // The field is 16 characters of text and 16 blanks, 32 in all. A needle of 16 blanks therefore
  // just fits behind "Rd" and one of 17 does not, although the field itself is longer than either
  // needle.
  const std::string field = "12 Smithfield Rd" + std::string(16, ' ');
  struct {
    std::string text, needle;
    bool found;
  } const cases[] = {
      {field, "SMITH", true},
      {field, "RD ", true},
      {field, "FIELD RD", true},   // across the eight-byte steps
      {field, "SMITHS", false},
      {field, "smith", false},     // the needle is taken as it is (capitals)
      {field, std::string(17, ' '), false},
      {field, std::string(16, ' '), true},
      {field, "", true},
      {"ab", "ABC", false},
      {"a\xe9" "b", "\xe9" "B", true},  // only a to z change case
      {"A\xc9" "B", "\xe9" "B", false},
      {std::string("x\0y", 3), std::string("\0Y", 2), true},
      {std::string(100, 'a') + "end", "AEND", true},  // a long text
      {std::string(40, 'q') + "z", "QZ", true},
      {"_x", "X", true},
      {"`", "@", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldsContainUpper(c.text, c.text.size(), c.needle), c.found) << c.text << "|" << c.needle;
}

// Fields side by side: a needle found in one field counts, one that runs from a
// field's end into the next does not.
TEST(Text, FieldsContainUpperKeepsToEachField) {
  // Three fields of four bytes start at 0, 4 and 8. "DE" would match at bytes 3 and 4, which
  // belong to different fields, so it is not found; "ABCDE" is longer than a field and cannot
  // match. Padding counts as text: "J " is found in "ij  ".
  const std::string fields = "abcd" "efgh" "ij  ";
  struct {
    const char* needle;
    bool found;
  } cases[] = {{"ABCD", true}, {"FG", true}, {"IJ", true}, {"J ", true}, {"DE", false},
               {"CDEF", false}, {"H", true}, {"ABCDE", false}, {"", true}};
  for (const auto& c : cases) EXPECT_EQ(FieldsContainUpper(fields, 4, c.needle), c.found) << c.needle;
}

TEST(Text, NumbersAsTheProgramWritesThem) {
  struct {
    int64_t n;
    const char* text;
    const char* str;
  } cases[] = {
      {5, " 5 ", " 5"},     {0, " 0 ", " 0"},
      {-5, "-5 ", "-5"},    {32767, " 32767 ", " 32767"},
      {-32768, "-32768 ", "-32768"},
      {INT64_MIN, "-9223372036854775808 ", "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.n), c.text);
    EXPECT_EQ(NumberStr(c.n), c.str);
  }
}

TEST(Text, ValReadsADecimalNumberFromTheStart) {
  // Without the exponent syntax, blanks are skipped only in front of the number: "1 2" stops at 1,
  // and in "- 5" the blank after the sign leaves no digits to read, which gives 0.
  struct {
    const char* in;
    double value;
  } cases[] = {
      {"12", 12},     {"  12abc", 12}, {"-3.5", -3.5}, {"+7", 7},   {".5", 0.5},
      {"5.", 5},      {"", 0},         {"abc", 0},     {"-", 0},    {".", 0},
      {"x12", 0},     {"1 2", 1},      {"600", 600},   {"0012", 12}, {"- 5", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in), c.value) << c.in;
  EXPECT_GT(Val(std::string(400, '9')), 1e300);
  EXPECT_DOUBLE_EQ(Val("0." + std::string(400, '0') + "1"), 0.0);
}

// With the exponent, blanks, tabs and line feeds anywhere are skipped, and E or
// D with digits scales the number; an E without digits ends it.
TEST(Text, ValWithExponent) {
  // An E counts only with digits on both sides: "E5" has no number to scale and gives 0, while
  // "3E+" ends at 3. Because blanks are skipped, "1 2" is the single number 12 here, where the
  // plain syntax gives 1.
  struct {
    const char* in;
    double value;
  } cases[] = {
      {"1 2", 12},     {" - 5", -5},   {"1.5E2", 150}, {"1.5d2", 150}, {"2e-1", 0.2}, {"3E", 3},
      {"3E+", 3},      {"\t7\n", 7},   {"1e2x", 100},  {"x", 0},       {"E5", 0},     {"12:30", 12},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.in, NumberSyntax::WithExponent), c.value) << c.in;
  EXPECT_GT(Val("1e999", NumberSyntax::WithExponent), 1e300);
  EXPECT_DOUBLE_EQ(Val("1e-999", NumberSyntax::WithExponent), 0.0);
  // Without the switch the same texts stop at the blank or the E.
  EXPECT_DOUBLE_EQ(Val("1.5E2"), 1.5);
}

// --- the directory record ---

TEST(DirectoryRecord, LayoutOffsetsAndReservedLittleEndian) {
  DirectoryRecord r;
  for (int i = 1; i <= 6; ++i) r.SetField(i, std::string(1, static_cast<char>('0' + i)));
  r.Reserved = 0x1234;
  const std::string bytes = r.Encode();
  ASSERT_EQ(bytes.size(), 194u);
  for (int i = 1; i <= 6; ++i) {
    // Each field takes 32 bytes: field 1 starts at 0, field 3 at 64 and field 6 at 160. Reserved
    // follows at 192, low byte first, which makes 194. A field that came out longer or shorter
    // would move everything behind it.
    const size_t offset = (i - 1) * 32u;
    EXPECT_EQ(bytes.substr(offset, 32), std::string(1, static_cast<char>('0' + i)) + std::string(31, ' '));
  }
  EXPECT_EQ(static_cast<uint8_t>(bytes[192]), 0x34);
  EXPECT_EQ(static_cast<uint8_t>(bytes[193]), 0x12);

  r.Reserved = -2;  // FFFE
  const std::string negative = r.Encode();
  EXPECT_EQ(static_cast<uint8_t>(negative[192]), 0xFE);
  EXPECT_EQ(static_cast<uint8_t>(negative[193]), 0xFF);
  // The round trip covers the sign: the bytes FE FF must come back as -2, not 65534. The texts
  // compare equal because SetField has already padded them to 32 characters.
  EXPECT_EQ(DirectoryRecord::Decode(negative), r);
}

TEST(DirectoryRecord, FieldsArePaddedOrCut) {
  DirectoryRecord r;
  EXPECT_EQ(r.Encode(), std::string(192, ' ') + "\0\0"s);
  r.SetField(1, std::string(40, 'N'));
  r.SetField(5, "555-1234");
  EXPECT_EQ(r.Name, std::string(32, 'N'));
  EXPECT_EQ(r.Phone, "555-1234" + std::string(24, ' '));
  EXPECT_EQ(&r.Field(5), &r.Phone);
  // Out-of-range field numbers: nothing changes, a blank field is answered.
  r.SetField(0, "x");
  r.SetField(7, "x");
  EXPECT_EQ(r.Field(0), std::string(32, ' '));
  EXPECT_EQ(r.Field(7), std::string(32, ' '));
  // A member assigned directly with the wrong length is still encoded at 194.
  r.Note = "short";
  // The cut is made in Encode, not at the assignment. Left at 50 bytes, this text would push the
  // fields behind it, and Reserved, 18 bytes out of place.
  r.Address1 = std::string(50, 'A');
  const std::string bytes = r.Encode();
  ASSERT_EQ(bytes.size(), 194u);
  EXPECT_EQ(bytes.substr(32, 32), std::string(32, 'A'));
  EXPECT_EQ(bytes.substr(160, 32), "short" + std::string(27, ' '));
}

TEST(DirectoryRecord, DecodeKeepsBytesAndPadsShortInput) {
  std::string bytes;
  // 7 has no common factor with 256, so the 194 bytes are all different, with a zero byte and
  // values above 127 among them; a byte moved or altered by Decode or Encode shows. The five bytes
  // of "extra" lie past 194 and are ignored.
  for (int i = 0; i < 194; ++i) bytes += static_cast<char>(i * 7);
  const DirectoryRecord r = DirectoryRecord::Decode(bytes + "extra");
  EXPECT_EQ(r.Encode(), bytes);
  EXPECT_EQ(r.Address3, bytes.substr(96, 32));

  // Missing bytes are read as zero bytes, not as the blanks that SetField pads with, so this Name
  // differs from the one SetField(1, "Ann") would give.
  const DirectoryRecord shortRecord = DirectoryRecord::Decode("Ann");
  EXPECT_EQ(shortRecord.Name, "Ann" + std::string(29, '\0'));
  EXPECT_EQ(shortRecord.Note, std::string(32, '\0'));
  EXPECT_EQ(shortRecord.Reserved, 0);
}

TEST(DirectoryRecord, HeaderRecords) {
  const std::string header = NewDirectoryHeader().Encode();
  EXPECT_EQ(header.substr(0, 32), PadField("TELOX60 DIRECTORY", 32));
  EXPECT_EQ(header.substr(32, 32), PadField("For ID purposes only", 32));
  EXPECT_EQ(header.substr(64, 32), PadField("Do not change or delete", 32));
  EXPECT_EQ(header.substr(96, 96), std::string(96, ' '));
  EXPECT_EQ(header.substr(192), "\0\0"s);

  const std::string converted = ConverterDirectoryHeader().Encode();
  EXPECT_EQ(converted, PadField("TELOX6 DIRECTORY", 32) + std::string(162, '\0'));

  struct {
    std::string name;
    bool header;
  } cases[] = {
      {"TELOX60 DIRECTORY", true},
      {"TELOX6 DIRECTORY", true},
      {"My old TELOX6", true},
      {std::string(26, ' ') + "TELOX6", true},  // ends at byte 32
      {std::string(27, ' ') + "TELOX6", false},  // runs past the Name field
      {"TELOX5 DIRECTORY", false},
      {"telox6", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsDirectoryHeader(c.name), c.header) << c.name;
    // Both forms of IsDirectoryHeader must agree on each name. With 27 blanks in front, "TELOX6"
    // needs bytes 28 to 33, so its last character falls into Address1 and the name no longer holds
    // the mark.
    std::string record = c.name;
    record.resize(194, ' ');
    EXPECT_EQ(IsDirectoryHeader(DirectoryRecord::Decode(record)), c.header) << c.name;
  }
}

// --- the item reader ---

// Reads every item as text until the reader fails.
std::vector<std::string> AllTexts(const std::string& data) {
  ItemReader reader(data);
  std::vector<std::string> items;
  std::string item;
  while (reader.ReadText(item) == ItemResult::Ok) items.push_back(item);
  // The loop stops at the first result other than Ok; this check makes sure that it stopped
  // because the data ran out.
  EXPECT_TRUE(reader.AtEnd()) << data;
  return items;
}

TEST(ItemReader, TextItems) {
  using Items = std::vector<std::string>;
  // Outside quotes, blanks around an item are dropped and a comma or a line end closes it. Inside
  // quotes both belong to the text, and only the closing quote, Ctrl-Z or the end of the data ends
  // the item.
  struct {
    std::string data;
    Items items;
  } cases[] = {
      {"", {}},
      {"\x1a", {}},
      {"a", {"a"}},
      {"a,b\r\nc\r\n", {"a", "b", "c"}},
      {"a\nb\rc\n\x1a", {"a", "b", "c"}},
      {"\"x, y\",\"\"\r\n\"z\"\r\n", {"x, y", "", "z"}},
      {"  a b  ,  \"  q  \"  ,c", {"a b", "  q  ", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},          // an empty line is an empty item
      {"a\r\n\r\n  \r\n", {"a"}},              // blank lines at the end are no items
      {"\"multi\r\nline\",x", {"multi\r\nline", "x"}},
      {"\"open to the end", {"open to the end"}},
      {"\"a\"b,c", {"a", "b", "c"}},           // text after the closing quote is the next item
      {"a\x1a,b,c", {"a"}},                    // Ctrl-Z ends the data
      {"\"a\x1a\",b", {"a"}},
      {"\"a\"\r\n\"b\"", {"a", "b"}},          // CR LF after a quote counts once
  };
  for (const auto& c : cases) EXPECT_EQ(AllTexts(c.data), c.items) << c.data;
}

TEST(ItemReader, IntegerItems) {
  struct {
    std::string data;
    ItemResult result;
    int16_t value;  // the value after the read, from 99
  } cases[] = {
      {"5", ItemResult::Ok, 5},
      {"  -32768 ,", ItemResult::Ok, -32768},
      {"+32767", ItemResult::Ok, 32767},
      {"007\r\n", ItemResult::Ok, 7},
      {",", ItemResult::Ok, 0},  // an empty item reads as 0
      {"32768", ItemResult::NotAnInteger, 99},
      {"-32769", ItemResult::NotAnInteger, 99},
      {"99999999999999999999", ItemResult::NotAnInteger, 99},
      {"abc", ItemResult::NotAnInteger, 99},
      {"12abc", ItemResult::NotAnInteger, 99},
      {"1.5", ItemResult::NotAnInteger, 99},
      {"- 5", ItemResult::NotAnInteger, 99},
      {"-", ItemResult::NotAnInteger, 99},
      {"\"5\"", ItemResult::NotAnInteger, 99},
      {"", ItemResult::PastEnd, 99},
      {" \r\n \r\n", ItemResult::PastEnd, 99},
  };
  for (const auto& c : cases) {
    ItemReader reader(c.data);
    // None of the good results is 99, so a value still at 99 shows that a failed read did not
    // write to it. A number out of range is refused, not wrapped or clamped, even one of twenty
    // digits that would overflow 64 bits as well.
    int16_t value = 99;
    EXPECT_EQ(reader.ReadInteger(value), c.result) << c.data;
    EXPECT_EQ(value, c.value) << c.data;
  }
}

TEST(ItemReader, FailedIntegerConsumesItsItem) {
  // The data holds four items. "x" fails but is used up, so the next read gets 7. The quoted "t"
  // fails the same way and takes the line end behind it along, so 8 follows and not an empty item,
  // which would read as 0.
  ItemReader reader("x,7,\"t\"\r\n8");
  int16_t value = 1;
  EXPECT_EQ(reader.ReadInteger(value), ItemResult::NotAnInteger);
  EXPECT_EQ(reader.ReadInteger(value), ItemResult::Ok);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(reader.ReadInteger(value), ItemResult::NotAnInteger);
  EXPECT_EQ(reader.ReadInteger(value), ItemResult::Ok);
  EXPECT_EQ(value, 8);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadInteger(value), ItemResult::PastEnd);
  std::string item = "kept";
  EXPECT_EQ(reader.ReadText(item), ItemResult::PastEnd);
  EXPECT_EQ(item, "kept");
}

TEST(ItemReader, QuoteTextKeepsTheItemStructure) {
  EXPECT_EQ(QuoteText("ATE1Q0V1X6"), "\"ATE1Q0V1X6\"");
  EXPECT_EQ(QuoteText(""), "\"\"");
  EXPECT_EQ(QuoteText("9,1 \x81"), "\"9,1 \x81\"");
  // A double quote becomes a single one and Ctrl-Z a blank, since the reader would take the first
  // as the end of the item and the second as the end of the data. Reading does not undo this: the
  // changed text is what comes back.
  EXPECT_EQ(QuoteText("say \"hi\"\x1a"), "\"say 'hi' \"");
  EXPECT_EQ(AllTexts(QuoteText("a\"b") + "," + QuoteText("c")), (std::vector<std::string>{"a'b", "c"}));
}

// --- TELOX.CFG ---

ConfigurationData SampleConfiguration() {
  // The parser leaves these values as they are. A negative DemonDelay or PackedColours of 0 would
  // be corrected on reading, and the tests that compare the result with this sample would fail.
  // The commas in the address and the prefixes depend on quotes in the file.
  ConfigurationData data;
  data.UseMono = 1;
  data.ScreenBlanking = 1;
  data.SoundOn = 0;
  data.ToneDialing = 1;
  data.UpperCaseLabels = -1;
  data.DemonDelay = 30;
  data.SortType = 5;
  data.PackedColours = 756;
  data.ModemInit = "ATE1Q0V1X6";
  data.ReturnAddress = {"Ann Smith", "1 High St, Flat 2", "", "Town"};
  for (int i = 0; i < 10; ++i) data.PrefixTable[i] = "9," + std::to_string(i);
  return data;
}

TEST(ConfigFile, DefaultFileBytes) {
  ConfigurationData data;
  data.PackedColours = DefaultPackedColours;
  data.ModemInit = "ATE1Q0V1X6";
  std::string expected = "0,0,1,0,0,0,0,3825,0,0\r\n\"ATE1Q0V1X6\"\r\n";
  // The 19 empty texts are four address lines, five reserved places and ten prefixes. With the
  // line of numbers and the modem line they make up the 21 lines of the file.
  for (int i = 0; i < 19; ++i) expected += "\"\"\r\n";
  EXPECT_EQ(FormatConfigurationFile(data), expected);
}

TEST(ConfigFile, WrittenFileHas21LinesAndReadsBack) {
  const ConfigurationData data = SampleConfiguration();
  const std::string file = FormatConfigurationFile(data);
  // The numbers stand in the order UseMono, ScreenBlanking, SoundOn, ToneDialing, UpperCaseLabels,
  // DemonDelay, SortType, PackedColours and two reserved zeros. Items carry no names, so writer
  // and parser must keep the same order.
  EXPECT_EQ(file.substr(0, file.find("\r\n")), "1,1,0,1,-1,30,5,756,0,0");
  size_t lines = 0;
  for (size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 21u);
  EXPECT_EQ(file.find('\n') , file.find("\r\n") + 1);
  ConfigurationData read;
  ParseConfigurationFile(file, read);
  EXPECT_EQ(read, data);
}

TEST(ConfigFile, FirstLineAndCorrections) {
  struct {
    const char* line1;
    // For UseMono, SoundOn and ToneDialing -1 becomes 1, and -32768 becomes 32767 because 32768
    // does not fit in 16 bits; UpperCaseLabels keeps its -1. A DemonDelay below zero becomes 20
    // and 1500 becomes 999, but 0 stays. PackedColours of 0 become 3825, and a SortType of 9
    // passes unchanged.
    ConfigurationData expected;
  } cases[] = {
      {"1,1,0,1,-1,30,1,0,0,0", {1, 1, 0, 1, -1, 30, 1, 3825, {}, {}, {}}},
      {"0,0,1,0,0,-5,0,3825,0,0", {0, 0, 1, 0, 0, 20, 0, 3825, {}, {}, {}}},
      {"0,0,1,0,0,1500,0,3825,0,0", {0, 0, 1, 0, 0, 999, 0, 3825, {}, {}, {}}},
      {"-1,2,-1,-1,-1,0,9,756,0,0", {1, 2, 1, 1, -1, 0, 9, 756, {}, {}, {}}},
      {"-32768,0,-32768,0,0,-32768,0,1,0,0", {32767, 0, 32767, 0, 0, 20, 0, 1, {}, {}, {}}},
  };
  for (const auto& c : cases) {
    ConfigurationData read;
    ParseConfigurationFile(std::string(c.line1) + "\r\n", read);
    EXPECT_EQ(read, c.expected) << c.line1;
  }
}

TEST(ConfigFile, OddLayoutsReadTheSame) {
  const ConfigurationData data = SampleConfiguration();
  // One item per line, blanks around unquoted items, LF only, reserved places
  // holding anything, and a final Ctrl-Z.
  std::string odd = "1\n 1 \n0\n1\n-1\n30\n5\n756\n-7\n\"junk\"\n\"ATE1Q0V1X6\"\n";
  odd += "Ann Smith\n\"1 High St, Flat 2\"\n\"\"\nTown  \n";
  // These are the five reserved places between the address and the prefixes. Each must be read and
  // dropped, the empty fourth one too, or all the prefixes would move to the wrong entries.
  odd += "r1,\"r,2\",r3,,r5\n";
  for (int i = 0; i < 10; ++i) odd += "\"9," + std::to_string(i) + "\"" + (i % 2 ? "\n" : ",");
  odd += "\x1a";
  ConfigurationData read;
  ParseConfigurationFile(odd, read);
  EXPECT_EQ(read, data);
}

TEST(ConfigFile, EarlyEndAndBadItemsKeepFields) {
  ConfigurationData before = SampleConfiguration();

  // Only the first line: the texts keep what they held.
  ConfigurationData read = before;
  ParseConfigurationFile("0,0,1,0,0,0,0,0,0,0\r\n", read);
  ConfigurationData expected = before;
  expected.UseMono = expected.ScreenBlanking = expected.ToneDialing = 0;
  expected.UpperCaseLabels = expected.DemonDelay = expected.SortType = 0;
  expected.SoundOn = 1;
  expected.PackedColours = 3825;
  EXPECT_EQ(read, expected);

  // Texts and out-of-range values where integers belong keep the field and
  // are consumed, so the later items stay in their places.
  read = ConfigurationData();
  // "x", the quoted "y" and 70000 fall on UseMono, ScreenBlanking and SoundOn, and "abc" on
  // DemonDelay, so those four keep their defaults. The 2 still reaches SortType as the seventh
  // item.
  ParseConfigurationFile("x,\"y\",70000,1,-1,abc,2,3825,0,0\r\n\"AT\"\r\n", read);
  expected = ConfigurationData();
  expected.ToneDialing = 1;
  expected.UpperCaseLabels = -1;
  expected.SortType = 2;
  expected.PackedColours = 3825;
  expected.ModemInit = "AT";
  EXPECT_EQ(read, expected);

  // An empty file: the defaults, corrected.
  read = ConfigurationData();
  // The corrections run even when no item was read, so an empty file still gives PackedColours of
  // 3825.
  ParseConfigurationFile("", read);
  expected = ConfigurationData();
  expected.PackedColours = 3825;
  EXPECT_EQ(read, expected);
}
