// Old directory files read, and the new directory file and TELOX.CFG built
// from them; the split of the typed file name.
#include <gtest/gtest.h>

#include <string>

#include "conv3to6/convert.h"
#include "formats/config_file.h"

using namespace std::string_literals;

namespace {

// The settings part of an old file with the display flags `a`, sound on,
// tone dialing, a modem string and prefixes A and J.
std::string Settings(const std::string& a, const std::string& end = "\r\n") {
  return "\"TELOX3 PHONE DIRECTORY\"," + a + ",1,1,\"ATZ\"" + end +
         "\"9,\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"1-800-\"" + end;
}

// A text padded with blanks to 32 bytes, written out here so that the
// expected bytes do not come from the code under test.
std::string F(const std::string& text) { return text + std::string(32 - text.size(), ' '); }
const std::string Blank = std::string(32, ' ');

// The converter's header record: "TELOX6 DIRECTORY", blanks to 32, then zeros.
const std::string Header = "TELOX6 DIRECTORY                "s + std::string(162, '\0');

std::string Record(const std::string& name, const std::string& phone, const std::string& note) {
  return F(name) + Blank + Blank + Blank + F(phone) + F(note) + "\0\0"s;
}

// TELOX.CFG for the settings above with the first line given.
std::string ConfigFor(const std::string& line1) {
  std::string empty9;
  for (int i = 0; i < 9; ++i) empty9 += "\"\"\r\n";
  return line1 + "\r\n\"ATZ\"\r\n" + empty9 + "\"9,\"\r\n" + empty9.substr(0, 8 * 4) + "\"1-800-\"\r\n";
}

}  // namespace

TEST(OldDirectory, FilesAndTheBytesTheyGive) {
  const std::string forty = "Abcdefghij Klmnopqrst Uvwxyzabcd Efghijk";  // 40 characters
  struct {
    const char* what;
    std::string old;
    OldFileResult result;
    std::string newBytes;  // for Ok
    std::string config;    // for Ok
  } cases[] = {
      {"the header and no entries", Settings("0"), OldFileResult::Ok, Header,
       ConfigFor("0,0,1,1,0,0,0,0,0,0")},
      {"three entries, quoted texts holding commas, CR LF and a final Ctrl-Z",
       Settings("2") + "\"Smith, Ann\",\"555-0101\",\"home, evenings\"\r\n" +
           "Bob Jones , 555-0102 ,\"\"\r\n\"Carol\",\"A555-0103\",\"modem, 2400\"\r\n\x1a",
       OldFileResult::Ok,
       Header + Record("Smith, Ann", "555-0101", "home, evenings") + Record("Bob Jones", "555-0102", "") +
           Record("Carol", "A555-0103", "modem, 2400"),
       ConfigFor("0,1,1,1,0,0,0,0,0,0")},
      {"LF line ends, a name of 40 characters", Settings("3", "\n") + "\"" + forty + "\",\"555\",\"x\"\n",
       OldFileResult::Ok, Header + Record(forty.substr(0, 32), "555", "x"), ConfigFor("1,1,1,1,0,0,0,0,0,0")},
      {"an identification without TELOX3", "\"TELOX6 DIRECTORY\",0,1,1,\"\"\r\n", OldFileResult::NotValid, "",
       ""},
      {"an empty file", "", OldFileResult::EndsInsideHeader, "", ""},
      {"only a Ctrl-Z", "\x1a", OldFileResult::EndsInsideHeader, "", ""},
      {"a file that ends inside its header", "\"TELOX3\",1,1\r\n", OldFileResult::EndsInsideHeader, "", ""},
      {"prefixes missing", "\"TELOX3\",1,1,0,\"ATZ\",\"9,\"\r\n", OldFileResult::EndsInsideHeader, "", ""},
      {"a text where the display flags belong", Settings("\"mono\""), OldFileResult::NotValid, "", ""},
      {"a file that ends inside an entry", Settings("0") + "\"Ann\",\"555\",\"\"\r\n\"Bob\",\"556\"\r\n",
       OldFileResult::EndsInsideEntry, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OldDirectory old;
    ASSERT_EQ(ParseOldDirectory(c.old, old), c.result);
    if (c.result != OldFileResult::Ok) continue;
    EXPECT_EQ(NewDirectoryBytes(old), c.newBytes);
    EXPECT_EQ(FormatConfigurationFile(ConfigurationFromOld(old)), c.config);
  }
}

// A mod 2 is the monochrome choice and A div 2 the screen-blanking switch, the
// division cut toward 0; a result that is not 0 is stored as 1, the only "on"
// a switch has.
TEST(OldDirectory, DisplayFlagsForEveryKindOfValue) {
  struct {
    const char* a;
    const char* line1;
  } cases[] = {
      {"0", "0,0,1,1,0,0,0,0,0,0"},      {"1", "1,0,1,1,0,0,0,0,0,0"},
      {"2", "0,1,1,1,0,0,0,0,0,0"},      {"3", "1,1,1,1,0,0,0,0,0,0"},
      {"4", "0,1,1,1,0,0,0,0,0,0"},      {"5", "1,1,1,1,0,0,0,0,0,0"},
      {"-1", "1,0,1,1,0,0,0,0,0,0"},     {"-2", "0,1,1,1,0,0,0,0,0,0"},
      {"-3", "1,1,1,1,0,0,0,0,0,0"},     {"32767", "1,1,1,1,0,0,0,0,0,0"},
      {"-32768", "0,1,1,1,0,0,0,0,0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a);
    OldDirectory old;
    ASSERT_EQ(ParseOldDirectory(Settings(c.a), old), OldFileResult::Ok);
    EXPECT_EQ(FormatConfigurationFile(ConfigurationFromOld(old)), ConfigFor(c.line1));
  }
}

TEST(OldDirectory, EndingInsideAnEntryKeepsTheWholeOnesBefore) {
  OldDirectory old;
  ASSERT_EQ(ParseOldDirectory(Settings("0") + "\"Ann\",\"555\",\"\"\r\n\"Bob\"\r\n", old),
            OldFileResult::EndsInsideEntry);
  ASSERT_EQ(old.Entries.size(), 1u);
  EXPECT_EQ(old.Entries[0].Name, "Ann");
}

TEST(OldDirectory, CutEntriesNameTheEntryAndItsFields) {
  const std::string longPhone = "1-800-555-0100 ext. 12345 (office)";  // 34 characters
  const std::string longName = "Abcdefghij Klmnopqrst Uvwxyzabcd Efghijk";
  OldDirectory old;
  ASSERT_EQ(ParseOldDirectory(Settings("0") + "\"Ann\",\"" + longPhone + "\",\"\"\r\n" + "\"Bob\",\"1\",\"2\"\r\n" +
                                  "\"" + longName + "\",\"" + longPhone + "\",\"" + longName + "\"\r\n",
                              old),
            OldFileResult::Ok);
  const std::vector<CutEntry> cuts = CutEntries(old);
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_EQ(cuts[0].Number, 1);
  EXPECT_EQ(cuts[0].Name, "Ann");
  EXPECT_EQ(cuts[0].Fields, (std::vector<std::string>{"Phone"}));
  EXPECT_EQ(cuts[1].Number, 3);
  EXPECT_EQ(cuts[1].Name, "Abcdefghij Klmnopqrst Uvwxyzabcd");
  EXPECT_EQ(cuts[1].Fields, (std::vector<std::string>{"Name", "Phone", "Note"}));
}

TEST(ConverterNames, TypedNamesAndTheFilesTheyGive) {
  struct {
    std::string typed, directory, base;
  } cases[] = {
      {"c:\\phones\\home.txt", "C:\\PHONES\\", "HOME"},
      {"home", "", "HOME"},
      {"a:list.dir", "A:", "LIST"},
      // A host path's folders keep their case; a dot in a folder name stays.
      {"phones/ann smith ", "phones/", "ANN SMITH"},
      {"/tmp/Old.v3/home.v5", "/tmp/Old.v3/", "HOME"},
      {"old\\sub/home", "old\\sub/", "HOME"},
      {"C:\\PHONES\\", "C:\\PHONES\\", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const ConverterNames n = SplitConverterName(c.typed);
    EXPECT_EQ(n.Directory, c.directory);
    EXPECT_EQ(n.Base, c.base);
  }
  const ConverterNames n = SplitConverterName("c:\\phones\\home.txt");
  EXPECT_EQ(n.OldFile, "C:\\PHONES\\HOME.DIR");
  EXPECT_EQ(n.NewFile, "C:\\PHONES\\NEW.DIR");
  EXPECT_EQ(n.ConfigFile, "C:\\PHONES\\TELOX.CFG");
  EXPECT_EQ(n.BackupFile, "C:\\PHONES\\HOME.BAK");
}
