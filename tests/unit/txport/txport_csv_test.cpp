// CSV: quoting, the reader's rows and lines, and the contact exports of
// common address books read into entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/csv.h"
#include "txport/entries.h"

namespace {

using txport::Messages;

// The cases fix when a field gets quotes: a comma, a quote, a line break or a leading blank in it.
// Quotes inside are doubled, so say "hi" turns into "say ""hi""". An empty field is written as
// nothing between its commas, and each row ends in CR LF.
TEST(Csv, RowQuoting) {
  struct {
    std::vector<std::string> fields;
    std::string want;
  } cases[] = {
      {{"a", "b", ""}, "a,b,\r\n"},
      {{"Smith, John"}, "\"Smith, John\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{" leading blank"}, "\" leading blank\"\r\n"},
      {{"two\nlines"}, "\"two\nlines\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(txport::CsvRow(c.fields), c.want);
}

TEST(Csv, ParseRowsAndLines) {
  std::vector<txport::CsvRecord> rows;
  Messages errors;
  // Three rows in one text, ended by CR LF, by LF and by the end of the text. The first has a
  // quoted line break and a doubled quote, which must come back as a single one.
  ASSERT_TRUE(txport::ParseCsv("a,\"b\r\nc\",\"d\"\"\"\r\ne,f\n,", "t.csv", rows, errors));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].line, 1);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b\r\nc", "d\""}));
  EXPECT_EQ(rows[1].line, 3);
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"e", "f"}));
  EXPECT_EQ(rows[2].line, 4);
  // A lone comma without a line end is still a row, of two empty fields.
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"", ""}));

  rows.clear();
  EXPECT_FALSE(txport::ParseCsv("a,b\nc,\"open\nmore\n", "t.csv", rows, errors));
  EXPECT_EQ(errors, Messages{"t.csv:2: a quoted field that is never closed"});
}

// What one read gave. entries and changes run in parallel: changes[i] holds the remarks on what
// entries[i] could not keep. An entry's fields are in the directory's order from index 0, so the
// phone is [4] and the note [5].
struct Read {
  std::vector<std::vector<std::string>> entries;
  std::vector<std::vector<std::string>> changes;
  Messages errors;
  Messages skipped;
};
// Takes the text the whole way of an import: ReadCsvContacts makes contacts of the rows, EntryOf
// makes a directory record of each. The tests thus check the fields as they would be stored, not
// the contacts in between.
Read ReadRows(const std::string& text, const txport::ColumnMap& map = {}, bool header = true,
              std::vector<txport::NoteSource> noteFrom = {}) {
  std::vector<txport::Contact> contacts;
  Read r;
  PrefixTexts prefixes;
  // Index 1 is the letter A, so a stored A555 expands to 9,555. The cases with a Stored phone
  // column depend on it.
  prefixes[1] = "9,";
  txport::ReadCsvContacts(text, "t.csv", {map, header, noteFrom}, contacts, r.errors, r.skipped);
  for (const txport::Contact& c : contacts) {
    const txport::NewEntry e = txport::EntryOf(c, prefixes);
    r.changes.push_back(e.changes);
    std::vector<std::string> fields;
    // Record fields count from 1 and hold CP437 text, which is turned into UTF-8 to compare with
    // the literals. Only the right end is trimmed, so the leading blank of the note " x" must
    // survive.
    for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) fields.push_back(txport::Cp437ToUtf8(TrimRight(e.record.Field(f))));
    r.entries.push_back(fields);
  }
  return r;
}

// Each text has one contact, and its columns are found by their header names. With several phones
// the mobile one wins: 555-0003 over the business and home numbers. With a Stored phone of A555, a
// Phone of 9,555 is just its expansion and A555 is kept, while 555-7 is an edit and replaces it.
// An empty Phone also falls back to the stored number.
TEST(CsvImport, CommonExports) {
  struct {
    const char* name;
    std::string text;
    txport::ColumnMap map;
    std::vector<std::string> want;
  } cases[] = {
      {"our own columns, any case",
       "name,ADDRESS1,Address2,Address3,Phone,Note\r\nAcme,1 Way,,Town,A555,\" x\"\r\n",
       {},
       {"Acme", "1 Way", "", "Town", "A555", " x"}},
      {"address book export",
       "First Name,Middle Name,Last Name,Notes,Phone 1 - Label,Phone 1 - Value,Address 1 - Formatted\n"
       "Ann,,Example,likes tea,Mobile,+1 555 0100 ::: +1 555 0101,\"12 Demo Street\nSpringfield, IL 62701\"\n",
       {},
       {"Example, Ann", "12 Demo Street", "Springfield, IL 62701", "", "+1 555 0100", "likes tea"}},
      {"mail program export",
       "Title,First Name,Middle Name,Last Name,Suffix,Company,Business Street,Business City,Business State,"
       "Business Postal Code,Business Country/Region,Home Street,Home City,Business Phone,Home Phone,Mobile Phone,"
       "Notes\n"
       ",Bob,J,Builder,,Acme,1 Work Rd,Worktown,CA,90001,USA,,,555-0001,555-0002,555-0003,\"multi\nline note\"\n",
       {},
       {"Builder, Bob J", "1 Work Rd", "Worktown, CA 90001", "USA", "555-0003", "multi / line note"}},
      {"display name, the family and given names in the directory's order, split home address",
       "First Name,Last Name,Display Name,Work Phone,Home Address,Home Address 2,Home City,Home State,"
       "Home ZipCode,Home Country,Notes\n"
       "Eve,Adams,Dr. Eve Adams,555-9,3 Elm,Flat 2,Oxford,,OX1,UK,\n",
       {},
       {"Adams, Eve", "3 Elm", "Flat 2", "Oxford, OX1, UK", "555-9", ""}},
      {"a display name in the directory's order already stays as it is",
       "First Name,Last Name,Display Name\nEve,Adams,\"Adams,Eve\"\n",
       {},
       {"Adams,Eve", "", "", "", "", ""}},
      {"--map for other columns",
       "Who,Tel,Remark\nZed,123,hi\n",
       {{"Name", "who"}, {"phone", "TEL"}, {"NOTE", "Remark"}},
       {"Zed", "", "", "", "123", "hi"}},
      {"our export: the stored number while Phone is what it expands to",
       "Name,Address1,Address2,Address3,Phone,Stored phone,Note\r\nAcme,,,,\"9,555\",A555,\r\n",
       {},
       {"Acme", "", "", "", "A555", ""}},
      {"our export with the number changed in a spreadsheet",
       "Name,Address1,Address2,Address3,Phone,Stored phone,Note\r\nAcme,,,,555-7,A555,\r\n",
       {},
       {"Acme", "", "", "", "555-7", ""}},
      {"our export with Phone emptied takes the stored number",
       "Name,Address1,Address2,Address3,Phone,Stored phone,Note\r\nAcme,,,,,555-8,\r\n",
       {},
       {"Acme", "", "", "", "555-8", ""}},
      {"a company without a person",
       "First Name,Last Name,Organization Name,Phone 1 - Value\n,,Acme Ltd,555\n",
       {},
       {"Acme Ltd", "", "", "", "555", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadRows(c.text, c.map);
    EXPECT_EQ(r.errors, Messages{});
    // Stops here when the count is wrong, as the next line reads entries[0].
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0], c.want);
  }
}

TEST(CsvImport, HeaderlessColumnsByNumber) {
  // The column layout of a terminal address book's Palm CSV: last and first
  // name, ..., home phone in column 6, street in 10, city, state, zip, country.
  const Read r = ReadRows(
      "\"M\u00FCller\",\"J\u00FCrgen\",\"\",\"\",\"+49 30 999\",\"+49 30 1234567\",\"\",\"\",\"j@x.de\","
      "\"Hauptstra\u00DFe 5\",\"Berlin\",\"\",\"10115\",\"Deutschland\",\"\",\"\",\"\",\"\",\"R\u00FCckruf\",\"0\",\"abook\"\n",
      {{"Name", "2+1"}, {"Phone", "6"}, {"Address1", "10"}, {"Address2", "11+12+13"}, {"Address3", "14"},
       {"Note", "19"}},
      false);
  ASSERT_EQ(r.errors, Messages{});
  ASSERT_EQ(r.entries.size(), 1u);
  // Column numbers count from 1, and + joins columns with a blank in the order given, leaving out
  // empty ones. So 2+1 puts the given name first, and 11+12+13 with an empty column 12 gives
  // "Berlin 10115" with one blank.
  EXPECT_EQ(r.entries[0], (std::vector<std::string>{"J\u00FCrgen M\u00FCller", "Hauptstra\u00DFe 5", "Berlin 10115",
                                                     "Deutschland", "+49 30 1234567", "R\u00FCckruf"}));
  // Without a header the remarks name a column by its number. Only columns that hold something and
  // that no field took are listed: the empty 3, 4 and 7 are not.
  EXPECT_EQ(r.changes[0], (std::vector<std::string>{"not kept: column 5 +49 30 999; column 9 j@x.de; "
                                                     "column 20 0; column 21 abook"}));
  // With neither a header nor a map nothing says which column is the name, so the whole file is
  // refused rather than guessed at.
  EXPECT_EQ(ReadRows("a,b\n", {}, false).errors,
            Messages{"t.csv: without a header the columns need --map (Name=1,Phone=3 ...)"});
  EXPECT_EQ(ReadRows("a,b\n", {{"Name", "x"}}, false).errors,
            Messages{"--map: not a column number: x for --map Name"});
}

TEST(CsvImport, WhatNoFieldKeepsIsListedOrGoesToTheNote) {
  const std::string text =
      "Name,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,E-mail 1 - Value,Organization Name,Birthday\n"
      "Ann,555,Mobile,556,ann@example.org,Acme,1970-01-02\n";
  Read r = ReadRows(text);
  ASSERT_EQ(r.entries.size(), 1u);
  // The label of the second phone is not listed, only its number: what is reported is the data
  // that would be lost.
  EXPECT_EQ(r.changes[0], (std::vector<std::string>{"not kept: Phone 2 - Value 556; E-mail 1 - Value ann@example.org; "
                                                     "Organization Name Acme; Birthday 1970-01-02"}));
  // The sources are tried in their order. The text has no URL column, so the e-mail fills the
  // note, and it must then be gone from the list of what was not kept.
  r = ReadRows(text, {}, true, {txport::NoteSource::Url, txport::NoteSource::Email});
  EXPECT_EQ(r.entries[0][5], "ann@example.org");
  EXPECT_EQ(r.changes[0], (std::vector<std::string>{"not kept: Phone 2 - Value 556; Organization Name Acme; "
                                                     "Birthday 1970-01-02"}));
}

TEST(CsvImport, SeveralValuesInACellKeepTheFirst) {
  const Read r = ReadRows("Name,Phone 1 - Label,Phone 1 - Value\nAnn,Mobile,555-0101 ::: +86 139 0000 1111 ::: 7\n");
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0][4], "555-0101");
  // The values after the first ":::" are listed one by one, each under the name of the column they
  // share.
  EXPECT_EQ(r.changes[0], (std::vector<std::string>{"not kept: Phone 1 - Value +86 139 0000 1111; Phone 1 - Value 7"}));
}

TEST(CsvImport, BadRows) {
  // A row that cannot be read is skipped and the others are read on; what
  // stops the reading of the whole file is an error.
  struct {
    const char* name;
    std::string text;
    txport::ColumnMap map;
    size_t good;
    Messages errors;
    Messages skipped;
  } cases[] = {
      {"more fields than the header", "Name,Phone\nA,1,extra\nB,2\n", {}, 1, {},
       {"t.csv:2: the row has 3 fields, the header 2"}},
      {"no name column", "Foo,Bar\n1,2\n", {}, 0, {"t.csv:1: no column for the name (use --map Name=COLUMN)"}, {}},
      {"a row without a name", "Name,Phone\n,555\n\n,\nC,3\n", {}, 1, {}, {"t.csv:2: the row has no name"}},
      {"invalid UTF-8", "Name\nAndr\xE9\nBea\n", {}, 1, {},
       {"t.csv:2: not valid UTF-8 (name the character set with --charset)"}},
      {"--map to a missing column", "Name\nA\n", {{"Phone", "Tel"}}, 0, {"t.csv:1: no column Tel for --map Phone"}, {}},
      {"--map of no field", "Name\nA\n", {{"Fax", "Name"}}, 0,
       {"--map: Fax is not a field (Name, Address1, Address2, Address3, Phone, Note)"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadRows(c.text, c.map);
    EXPECT_EQ(r.entries.size(), c.good);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.skipped, c.skipped);
  }
}

}  // namespace
