#pragma once
// CSV (RFC 4180): rows of fields separated by commas, a field in double quotes
// where it holds a comma, a quote or a line end; the export of directory
// entries and the reader of contact exports.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "txport/contact.h"
#include "txport/vcard.h"

namespace txport {

// One row as a CSV line with its CR LF: fields quoted where needed (also where
// they begin or end with a blank, which readers may drop).
std::string CsvRow(const std::vector<std::string>& fields);

// The header row of the directory export:
// Name,Address1,Address2,Address3,Phone,Stored phone,Note.
std::string DirectoryCsvHeader();
// The row of one entry: the fields without trailing blanks, UTF-8; Phone the
// number as tx66 dials it (`prefixes` applied), Stored phone as in the file.
std::string DirectoryCsvRow(const DirectoryRecord& entry, const PrefixTexts& prefixes);

// A row read from a CSV text, with the number of the line it begins on.
struct CsvRecord {
  int line;
  std::vector<std::string> fields;
};
// Splits a CSV text into rows. A quoted field may hold commas, quotes written
// twice and line ends. False with a message for a quote that is never closed.
bool ParseCsv(std::string_view text, const std::string& file, std::vector<CsvRecord>& rows, Messages& errors);

// The columns for the fields of an entry chosen by --map: field name (Name,
// Address1, Address2, Address3, Phone, Note; any case) to a column name, or
// to column numbers counted from 1 ("3", or "2+1" for the cells of columns 2
// and 1 joined by a blank).
using ColumnMap = std::map<std::string, std::string>;

struct CsvOptions {
  ColumnMap map;
  bool header = true;  // false: every row is data, columns only by number
  std::vector<NoteSource> noteFrom;
  // FamilyGiven: a row with family and given name columns becomes "Family,
  // Given Middle", unless its name column reads so already; Fn: the name
  // column as it stands (as CardName does for a card).
  NameSource name = NameSource::FamilyGiven;
};

// Reads the contacts of a CSV file (already UTF-8): the columns of the
// directory export, the column names of the common contact exports (given,
// middle and family name, organisation, "Phone 1 - Value" and other phone
// columns, formatted or split addresses, notes), matched case-insensitively,
// and `map` for anything else. A row without a person's name takes the
// organisation as its name; the other cells with text are listed in notKept.
// A cell of several values (" ::: " between them, as Google writes them)
// gives its first; the others are listed in notKept. Txport's own Stored
// phone stands in for an empty Phone.
// What stops the reading (a quote never closed, no column for the name, a
// wrong --map) goes to `errors`; a row that cannot be read (more fields than
// the header, not valid UTF-8, no name) to `skipped`, and the other rows are
// read on; empty rows are passed over.
void ReadCsvContacts(std::string_view text, const std::string& file, const CsvOptions& options,
                     std::vector<Contact>& contacts, Messages& errors, Messages& skipped);

}  // namespace txport
