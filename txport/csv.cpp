// CSV export and import.
#include "txport/csv.h"

#include <array>
#include <optional>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/input.h"

namespace txport {
namespace {

// The order is shared by the rest of the code: index 0 is the name, 1 to 3 the address lines, 4
// the phone and 5 the note, in DirectColumns' result and in ReadCsvContacts.
// DirectoryRecord::Field counts from 1, so its number is the index here plus one.
const std::array<std::string, DirectoryRecord::FieldCount> FieldNames = {"Name",     "Address1", "Address2",
                                                                          "Address3", "Phone",    "Note"};

// The column names of the common contact exports, in the order in which they
// are tried.
const char* const NameColumns[] = {"name", "display name", "full name", "file as"};
const char* const GivenColumns[] = {"first name", "given name"};
const char* const MiddleColumns[] = {"middle name", "additional name"};
const char* const FamilyColumns[] = {"last name", "family name", "surname"};
const char* const PhoneColumns[] = {"phone",        "phone 1 - value", "primary phone", "mobile phone",
                                    "home phone",   "business phone",  "work phone",    "mobile number",
                                    "phone number", "telephone",       "phone 2 - value"};
const char* const NoteColumns[] = {"note", "notes"};
const char* const StoredPhoneColumns[] = {"stored phone"};
// These serve twice: as the name of a row that names no person, and as a possible source for an
// empty note.
const char* const OrgColumns[] = {"organization name", "organization 1 - name", "company", "organization",
                                  "organisation"};
const char* const EmailColumns[] = {"e-mail 1 - value", "e-mail address", "email", "e-mail", "primary email",
                                    "email address"};
const char* const UrlColumns[] = {"website 1 - value", "web page", "website", "url"};
const char* const BirthdayColumns[] = {"birthday"};
const char* const TitleColumns[] = {"organization 1 - title", "job title", "title"};

// One way of writing an address over several columns.
struct AddressColumns {
  const char* formatted;
  // A null pointer marks a part the export has no column for; AddressOf tests for it before it
  // looks a name up.
  std::array<const char*, 3> street;
  const char* city;
  const char* region;
  const char* postalCode;
  const char* country;
};
// The order is the priority: AddressOf takes the first group that fits, so home comes before
// business or work. Two of the groups share "home city" and "home state".
const AddressColumns AddressGroups[] = {
    {"address 1 - formatted", {"address 1 - street", "address 1 - extended address", nullptr}, "address 1 - city",
     "address 1 - region", "address 1 - postal code", "address 1 - country"},
    {nullptr, {"home street", "home street 2", "home street 3"}, "home city", "home state", "home postal code",
     "home country/region"},
    {nullptr, {"business street", "business street 2", "business street 3"}, "business city", "business state",
     "business postal code", "business country/region"},
    {nullptr, {"home address", "home address 2", nullptr}, "home city", "home state", "home zipcode", "home country"},
    {nullptr, {"work address", "work address 2", nullptr}, "work city", "work state", "work zipcode", "work country"},
};

// Blanks at either end are quoted too, so that a reader that trims bare fields still gets them. An
// empty field stays bare.
bool NeedsQuotes(const std::string& f) {
  return f.find_first_of(",\"\r\n") != std::string::npos || (!f.empty() && (f.front() == ' ' || f.back() == ' '));
}

// The header of a CSV file: column name (lower case) to its index.
class Header {
 public:
  explicit Header(const std::vector<std::string>& names) {
    // Names are stored trimmed and in upper case, and Find changes its argument the same way, so
    // case never matters. emplace leaves an existing key alone: of two columns with the same name
    // the first one counts.
    for (size_t i = 0; i < names.size(); ++i) index_.emplace(Upper(Trim(names[i])), i);
  }
  std::optional<size_t> Find(std::string_view name) const {
    const auto it = index_.find(Upper(name));
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  template <size_t N>
  std::vector<size_t> FindAll(const char* const (&names)[N]) const {
    // The result follows the order of `names`, not of the columns in the file. With "Mobile Phone"
    // in column 0 and "Phone" in column 1, PhoneColumns gives {1, 0}, so "Phone" is tried first.
    std::vector<size_t> found;
    for (const char* n : names) {
      if (auto i = Find(n)) found.push_back(*i);
    }
    return found;
  }

 private:
  std::map<std::string, size_t> index_;
};

// Reads a cell without marking it as used, unlike RowCells::Cell. No column, or a row too short to
// have it, gives an empty string.
std::string Cell(const std::vector<std::string>& row, std::optional<size_t> i) {
  return i && *i < row.size() ? row[*i] : std::string();
}

// The columns of a directory field: none, one, or several joined by a blank.
using Columns = std::vector<size_t>;

// Column numbers as --map gives them: "3" or "2+1", counted from 1.
std::optional<Columns> ColumnNumbers(const std::string& spec) {
  Columns out;
  size_t at = 0;
  // "2+1" gives {1, 0}: the first pass reads "2" up to the plus at 1, the second reads "1" up to
  // the end at 3, and `at` becomes 4. The `<=` lets an empty spec or one ending in "+" reach the
  // check below with an empty number and be refused.
  while (at <= spec.size()) {
    const size_t end = std::min(spec.find('+', at), spec.size());
    const std::string n = Trim(spec.substr(at, end - at));
    // The tests before std::stoi let only one to four digits through to it, so it can neither
    // throw nor overflow. Zero is refused because the next step subtracts one.
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1) {
      return std::nullopt;
    }
    out.push_back(static_cast<size_t>(std::stoi(n) - 1));
    at = end + 1;
  }
  return out;
}

// The columns of each directory field: from --map, else by the field's own
// name.
std::array<Columns, DirectoryRecord::FieldCount> DirectColumns(const Header& h, const CsvOptions& o,
                                                               const std::string& file, Messages& errors) {
  std::array<Columns, DirectoryRecord::FieldCount> columns;
  for (size_t f = 0; f < FieldNames.size(); ++f) {
    if (auto i = h.Find(FieldNames[f])) columns[f] = {*i};
  }
  // Runs after the lookup by field name, so --map replaces a column found that way. A header of
  // the given text is tried before a number: a column headed "3" wins over the third column. A
  // wrong entry only adds a message and the loop goes on, so one run reports them all.
  for (const auto& [field, column] : o.map) {
    size_t f = 0;
    while (f < FieldNames.size() && Upper(FieldNames[f]) != Upper(field)) ++f;
    if (f == FieldNames.size()) {
      errors.push_back("--map: " + field + " is not a field (Name, Address1, Address2, Address3, Phone, Note)");
    } else if (auto i = h.Find(column)) {
      columns[f] = {*i};
    } else if (auto numbers = ColumnNumbers(column)) {
      columns[f] = *numbers;
    } else {
      errors.push_back((o.header ? Where(file, 1) + ": no column " : "--map: not a column number: ") + column +
                       " for --map " + field);
    }
  }
  return columns;
}

// The name of a column in reports: its header, else "column N".
std::string ColumnName(const std::vector<std::string>& names, size_t i) {
  // Counted from 1 as in --map: index 2 without a header is "column 3".
  return i < names.size() && !Trim(names[i]).empty() ? Trim(names[i]) : "column " + std::to_string(i + 1);
}

// A cell of several values (Google's contacts export writes "555-0101 :::
// +86 139 0000 1111") keeps its first; the others are listed as not kept,
// each as "COLUMN value".
void KeepFirstValue(std::string& cell, const std::string& column, std::vector<std::string>& notKept) {
  static constexpr std::string_view Separator = " ::: ";
  size_t more = cell.find(Separator);
  if (more == std::string::npos) return;
  // In "555-0101 ::: +86 139 0000 1111" the separator is at 8, so the second value starts at 13
  // and runs to the end of the cell. Empty values between or after separators are dropped.
  for (size_t at = more + Separator.size(); at <= cell.size();) {
    const size_t end = std::min(cell.find(Separator, at), cell.size());
    if (const std::string value = Trim(cell.substr(at, end - at)); !value.empty()) notKept.push_back(column + " " + value);
    at = end + Separator.size();
  }
  // Cut only now, since the loop above still reads the later values from the cell.
  cell.erase(more);
}

// The cells of a row as they are used: what no field took is reported.
class RowCells {
 public:
  // Keeps a reference to the row, which must outlive this object. No cell counts as used at the
  // start.
  explicit RowCells(const std::vector<std::string>& row) : row_(row), used_(row.size()) {}
  std::string Cell(std::optional<size_t> i) {
    if (!i || *i >= row_.size()) return std::string();
    // This mark is what keeps the cell out of NotUsed, so a value that goes into a contact has to
    // be read through here and not through the free function Cell.
    used_[*i] = true;
    return row_[*i];
  }
  // The cells of the columns joined by a blank.
  std::string Cells(const Columns& columns) {
    std::string out;
    for (size_t i : columns) {
      const std::string c = Trim(Cell(i));
      if (!c.empty()) out += (out.empty() ? "" : " ") + c;
    }
    // A single column comes back exactly as it stands in the row, untrimmed; only joined columns
    // are trimmed, with empty ones left out.
    return columns.size() == 1 ? Cell(columns[0]) : out;
  }
  // The first of the columns that is not empty in the row.
  std::string FirstOf(const std::vector<size_t>& columns) {
    const std::optional<size_t> i = FirstUsed(columns);
    return i ? Cell(i) : std::string();
  }
  // Marks nothing, so the caller can learn which column it is, for its name in reports, before it
  // reads the cell.
  std::optional<size_t> FirstUsed(const std::vector<size_t>& columns) const {
    for (size_t i : columns) {
      if (i < row_.size() && !Trim(row_[i]).empty()) return i;
    }
    return std::nullopt;
  }
  // The cells with text that nothing used, as "COLUMN text".
  std::vector<std::string> NotUsed(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < row_.size(); ++i) {
      if (used_[i] || Trim(row_[i]).empty()) continue;
      const std::string name = ColumnName(names, i);
      const std::string u = Upper(name);
      // A column that only labels another, such as "Phone 1 - Label", is not reported as lost. The
      // size test keeps both subtractions from going below zero.
      if (u.size() > 8 && (u.compare(u.size() - 8, 8, " - LABEL") == 0 || u.compare(u.size() - 7, 7, " - TYPE") == 0)) continue;
      std::string text = JoinNonEmpty(TextLines(row_[i]), " / ");
      out.push_back(name + " " + text);
    }
    return out;
  }
  void Use(size_t i) {
    if (i < used_.size()) used_[i] = true;
  }

 private:
  const std::vector<std::string>& row_;
  std::vector<bool> used_;
};

// The address lines of a row in one of the address groups: the first group
// with a street (or a formatted address) in the row, else the first group that
// has anything in it. Groups share columns (a home city), so a street decides.
std::vector<std::string> AddressOf(const Header& h, const std::vector<std::string>& row, RowCells& cells) {
  // `peek` looks without marking and `cell` marks as used. Choosing a group must go through
  // `peek`, or the cells of groups that were passed over would vanish from the report of what was
  // not kept.
  auto peek = [&](const char* name) { return name ? Trim(Cell(row, h.Find(name))) : std::string(); };
  auto cell = [&](const char* name) { return name ? Trim(cells.Cell(h.Find(name))) : std::string(); };
  auto linesOf = [&](const AddressColumns& g) {
    if (const std::string formatted = cell(g.formatted); !formatted.empty()) return TextLines(formatted);
    std::vector<std::string> lines;
    for (const char* s : g.street) {
      if (const std::string street = cell(s); !street.empty()) {
        for (const std::string& l : TextLines(street)) lines.push_back(l);
      }
    }
    // City "Springfield", region "IL" and postal code "62701" become "Springfield, IL 62701"; a
    // missing part takes its separator with it.
    const std::string city = JoinNonEmpty({cell(g.city), JoinNonEmpty({cell(g.region), cell(g.postalCode)}, " ")}, ", ");
    if (!city.empty()) lines.push_back(city);
    if (const std::string country = cell(g.country); !country.empty()) lines.push_back(country);
    return lines;
  };
  for (const AddressColumns& g : AddressGroups) {
    if (!peek(g.formatted).empty() || !peek(g.street[0]).empty()) return linesOf(g);
  }
  for (const AddressColumns& g : AddressGroups) {
    const bool any = !peek(g.city).empty() || !peek(g.region).empty() || !peek(g.postalCode).empty() ||
                     !peek(g.country).empty();
    if (any) return linesOf(g);
  }
  return {};
}

}  // namespace

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) row += ',';
    const std::string& f = fields[i];
    if (!NeedsQuotes(f)) {
      row += f;
      continue;
    }
    row += '"';
    for (char c : f) {
      // A quote inside a quoted field is doubled, which ParseCsv undoes: say "hi" is written as
      // "say ""hi""".
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row + "\r\n";
}

// Seven columns for six fields: "Stored phone" goes between Phone and Note. DirectoryCsvRow must
// write its cells in this same order.
std::string DirectoryCsvHeader() {
  return CsvRow({FieldNames[0], FieldNames[1], FieldNames[2], FieldNames[3], FieldNames[4], "Stored phone",
                 FieldNames[5]});
}

std::string DirectoryCsvRow(const DirectoryRecord& entry, const PrefixTexts& prefixes) {
  std::vector<std::string> fields;
  for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
    // Field 5 is the phone and fills two cells: first the number with the prefixes applied, then,
    // by the push below, the number as stored. The prefix is applied to the record's own bytes,
    // before the conversion to UTF-8.
    if (f == 5) {
      std::string dialable(TrimRightView(entry.Phone));
      ApplyPrefix(prefixes, dialable);
      fields.push_back(Cp437ToUtf8(dialable));
    }
    fields.push_back(Cp437ToUtf8(TrimRightView(entry.Field(f))));
  }
  return CsvRow(fields);
}

// Reads one field per pass of the inner loop and counts lines as it goes, so each row knows the
// line it starts on even when quoted fields span several. A quote opens a quoted field only as the
// field's first character; elsewhere it is plain text. On false, `rows` still holds the rows read
// before the open quote.
bool ParseCsv(std::string_view text, const std::string& file, std::vector<CsvRecord>& rows, Messages& errors) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    CsvRecord row{line, {}};
    std::string field;
    bool rowEnded = false;
    while (!rowEnded) {
      if (i < text.size() && text[i] == '"') {
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            errors.push_back(Where(file, opened) + ": a quoted field that is never closed");
            return false;
          }
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          // A CR LF pair counts as one line: the CR is passed over here and the LF that follows is
          // counted. A CR alone counts by itself.
          if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n'))) ++line;
          field += c;
        }
      }
      // The rest of the field up to a comma or the end of the row.
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') field += text[i++];
      row.fields.push_back(std::move(field));
      field.clear();
      // Tested after the push, so text ending in a comma still gets its last, empty field: "a," is
      // two fields. A line break at the very end starts no further row.
      if (i >= text.size()) {
        rowEnded = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        ++line;
        rowEnded = true;
      }
    }
    rows.push_back(std::move(row));
  }
  return true;
}

// Problems with the file or its columns go to `errors` and end the reading before any contact is
// added; a problem with one row goes to `skipped` and the next row is read. Columns are worked out
// once, then each row gets its own RowCells, whose marks decide what ends up in notKept.
void ReadCsvContacts(std::string_view text, const std::string& file, const CsvOptions& o,
                     std::vector<Contact>& contacts, Messages& errors, Messages& skipped) {
  std::vector<CsvRecord> rows;
  if (!ParseCsv(text, file, rows, errors)) return;
  if (rows.empty()) return;
  const std::vector<std::string> names = o.header ? rows[0].fields : std::vector<std::string>();
  const Header h(names);
  size_t width = names.size();
  // Without a header the widest row sets the limit, so no row is skipped for its length.
  if (!o.header) {
    for (const CsvRecord& r : rows) width = std::max(width, r.fields.size());
  }
  // `errors` may already hold messages when this is called, so only a growth from here on stops
  // the import.
  const size_t before = errors.size();
  const auto direct = DirectColumns(h, o, file, errors);
  const std::vector<size_t> nameColumns = h.FindAll(NameColumns), given = h.FindAll(GivenColumns),
                            middle = h.FindAll(MiddleColumns), family = h.FindAll(FamilyColumns),
                            phones = h.FindAll(PhoneColumns), notes = h.FindAll(NoteColumns),
                            orgs = h.FindAll(OrgColumns), stored = h.FindAll(StoredPhoneColumns);
  // Indexed by the value of NoteSource, so this order must stay the same as that enum's.
  const std::vector<size_t> sources[] = {orgs, h.FindAll(EmailColumns), h.FindAll(UrlColumns),
                                         h.FindAll(BirthdayColumns), h.FindAll(TitleColumns), phones};
  // One address column of our own, by name or by --map, turns the address groups off for the whole
  // file.
  const bool ownAddress = !direct[1].empty() || !direct[2].empty() || !direct[3].empty();
  if (errors.size() == before && direct[0].empty() && nameColumns.empty() && given.empty() && family.empty() && orgs.empty()) {
    errors.push_back(o.header ? Where(file, 1) + ": no column for the name (use --map Name=COLUMN)"
                              : file + ": without a header the columns need --map (Name=1,Phone=3 ...)");
  }
  if (errors.size() != before) return;

  for (size_t r = o.header ? 1 : 0; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r].fields;
    const std::string where = Where(file, rows[r].line);
    // Only too many fields are refused. A shorter row is accepted, and its missing cells read as
    // empty.
    if (row.size() > width) {
      skipped.push_back(where + ": the row has " + std::to_string(row.size()) + " fields, the header " +
                        std::to_string(width));
      continue;
    }
    bool empty = true;
    for (const std::string& f : row) empty = empty && Trim(f).empty();
    if (empty) continue;
    bool valid = true;
    for (const std::string& f : row) valid = valid && IsValidUtf8(f);
    if (!valid) {
      skipped.push_back(where + ": not valid UTF-8 (name the character set with --charset)");
      continue;
    }

    RowCells cells(row);
    Contact c;
    c.where = where;
    const std::string fn = !direct[0].empty() ? cells.Cells(direct[0]) : cells.FirstOf(nameColumns);
    // The given, middle and family names as the components of a card's N.
    const std::vector<std::string> n = {cells.FirstOf(family), cells.FirstOf(given), cells.FirstOf(middle)};
    c.name = CardName(fn, n, o.name);
    if (Trim(c.name).empty()) c.name = cells.FirstOf(orgs);  // a company without a person
    if (Trim(c.name).empty()) {
      skipped.push_back(where + ": the row has no name");
      continue;
    }
    if (ownAddress) {
      // All three lines are set even when empty, so each keeps its position.
      c.address = {cells.Cells(direct[1]), cells.Cells(direct[2]), cells.Cells(direct[3])};
    } else {
      c.address = AddressOf(h, row, cells);
    }
    std::optional<size_t> phoneColumn;
    if (!direct[4].empty()) {
      c.phone = cells.Cells(direct[4]);
      if (direct[4].size() == 1) phoneColumn = direct[4][0];
    } else if ((phoneColumn = cells.FirstUsed(phones))) {
      c.phone = cells.Cell(phoneColumn);
    }
    KeepFirstValue(c.phone, phoneColumn ? ColumnName(names, *phoneColumn) : "Phone", c.notKept);
    // The stored number belongs to the column headed Phone, so it is taken only when the phone
    // comes from exactly that column. With --map pointing to another one it stays unused and is
    // reported.
    if (!stored.empty() && direct[4].size() == 1 && h.Find(FieldNames[4]) == direct[4][0]) {
      c.storedPhone = cells.Cell(stored[0]);
      // The stored number of an entry whose Phone was emptied (by hand, or by
      // a program that kept only some columns) is still its number.
      if (Trim(c.phone).empty() && !Trim(*c.storedPhone).empty()) {
        c.phone = std::move(*c.storedPhone);
        c.storedPhone.reset();
      }
    }
    c.note = !direct[5].empty() ? cells.Cells(direct[5]) : cells.FirstOf(notes);
    if (Trim(c.note).empty()) {
      for (NoteSource s : o.noteFrom) {
        // Sources are tried in the order of `noteFrom` and the first with text wins. Reading it
        // marks the cell, so text that became the note is not also listed as not kept.
        if (std::string from = cells.FirstOf(sources[static_cast<int>(s)]); !Trim(from).empty()) {
          c.note = JoinNonEmpty(TextLines(from), " / ");
          break;
        }
      }
    }
    // Has to come after every read of the row: a cell read later would be reported as lost
    // although it was kept.
    for (std::string& item : cells.NotUsed(names)) c.notKept.push_back(std::move(item));
    contacts.push_back(std::move(c));
  }
}

}  // namespace txport
