// CSV export and import.
#include "txport/csv.h"

#include <array>
#include <optional>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/input.h"

namespace txport {
namespace {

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

// One way of writing an address over several columns.
struct AddressColumns {
  const char* formatted;
  std::array<const char*, 3> street;
  const char* city;
  const char* region;
  const char* postalCode;
  const char* country;
};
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

bool NeedsQuotes(const std::string& f) {
  return f.find_first_of(",\"\r\n") != std::string::npos || (!f.empty() && (f.front() == ' ' || f.back() == ' '));
}

// The header of a CSV file: column name (lower case) to its index.
class Header {
 public:
  explicit Header(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) index_.emplace(Upper(Trim(names[i])), i);
  }
  std::optional<size_t> Find(std::string_view name) const {
    const auto it = index_.find(Upper(name));
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }
  template <size_t N>
  std::vector<size_t> FindAll(const char* const (&names)[N]) const {
    std::vector<size_t> found;
    for (const char* n : names) {
      if (auto i = Find(n)) found.push_back(*i);
    }
    return found;
  }

 private:
  std::map<std::string, size_t> index_;
};

std::string Cell(const std::vector<std::string>& row, std::optional<size_t> i) {
  return i && *i < row.size() ? row[*i] : std::string();
}

// The first of the columns that is not empty in the row.
std::string FirstOf(const std::vector<std::string>& row, const std::vector<size_t>& columns) {
  for (size_t i : columns) {
    if (!Trim(Cell(row, i)).empty()) return Cell(row, i);
  }
  return std::string();
}

// The address lines of a row in one of the address groups: the first group
// with a street (or a formatted address) in the row, else the first group that
// has anything in it. Groups share columns (a home city), so a street decides.
std::vector<std::string> AddressOf(const Header& h, const std::vector<std::string>& row) {
  auto cell = [&](const char* name) { return name ? Trim(Cell(row, h.Find(name))) : std::string(); };
  auto linesOf = [&](const AddressColumns& g) {
    if (const std::string formatted = cell(g.formatted); !formatted.empty()) return TextLines(formatted);
    std::vector<std::string> lines;
    for (const char* s : g.street) {
      if (const std::string street = cell(s); !street.empty()) {
        for (const std::string& l : TextLines(street)) lines.push_back(l);
      }
    }
    const std::string city = JoinNonEmpty({cell(g.city), JoinNonEmpty({cell(g.region), cell(g.postalCode)}, " ")}, ", ");
    if (!city.empty()) lines.push_back(city);
    if (const std::string country = cell(g.country); !country.empty()) lines.push_back(country);
    return lines;
  };
  for (const AddressColumns& g : AddressGroups) {
    if (!cell(g.formatted).empty() || !cell(g.street[0]).empty()) return linesOf(g);
  }
  for (const AddressColumns& g : AddressGroups) {
    if (std::vector<std::string> lines = linesOf(g); !lines.empty()) return lines;
  }
  return {};
}

// The columns of each directory field: from --map, else by the field's own
// name.
std::array<std::optional<size_t>, DirectoryRecord::FieldCount> DirectColumns(const Header& h, const ColumnMap& map,
                                                                             const std::string& file,
                                                                             Messages& errors) {
  std::array<std::optional<size_t>, DirectoryRecord::FieldCount> columns;
  for (size_t f = 0; f < FieldNames.size(); ++f) columns[f] = h.Find(FieldNames[f]);
  for (const auto& [field, column] : map) {
    size_t f = 0;
    while (f < FieldNames.size() && Upper(FieldNames[f]) != Upper(field)) ++f;
    if (f == FieldNames.size()) {
      errors.push_back("--map: " + field + " is not a field (Name, Address1, Address2, Address3, Phone, Note)");
    } else if (auto i = h.Find(column)) {
      columns[f] = i;
    } else {
      errors.push_back(Where(file, 1) + ": no column " + column + " for --map " + field);
    }
  }
  return columns;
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
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row + "\r\n";
}

std::string DirectoryCsvHeader() { return CsvRow({FieldNames.begin(), FieldNames.end()}); }

std::string DirectoryCsvRow(const DirectoryRecord& entry) {
  std::vector<std::string> fields;
  for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) fields.push_back(Cp437ToUtf8(TrimRight(entry.Field(f))));
  return CsvRow(fields);
}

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
          if (c == '\n' || (c == '\r' && (i >= text.size() || text[i] != '\n'))) ++line;
          field += c;
        }
      }
      // The rest of the field up to a comma or the end of the row.
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') field += text[i++];
      row.fields.push_back(std::move(field));
      field.clear();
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

void ReadCsvContacts(std::string_view text, const std::string& file, const ColumnMap& map,
                     std::vector<Contact>& contacts, Messages& errors) {
  std::vector<CsvRecord> rows;
  if (!ParseCsv(text, file, rows, errors)) return;
  if (rows.empty()) return;
  const Header h(rows[0].fields);
  const size_t width = rows[0].fields.size();
  const size_t before = errors.size();
  const auto direct = DirectColumns(h, map, file, errors);
  const std::vector<size_t> names = h.FindAll(NameColumns), given = h.FindAll(GivenColumns),
                            middle = h.FindAll(MiddleColumns), family = h.FindAll(FamilyColumns),
                            phones = h.FindAll(PhoneColumns), notes = h.FindAll(NoteColumns);
  const bool ownAddress = direct[1] || direct[2] || direct[3];
  if (!direct[0] && names.empty() && given.empty() && family.empty()) {
    errors.push_back(Where(file, 1) + ": no column for the name (use --map Name=COLUMN)");
  }
  if (errors.size() != before) return;

  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r].fields;
    const std::string where = Where(file, rows[r].line);
    if (row.size() > width) {
      errors.push_back(where + ": the row has " + std::to_string(row.size()) + " fields, the header " +
                       std::to_string(width));
      continue;
    }
    bool empty = true;
    for (const std::string& f : row) empty = empty && Trim(f).empty();
    if (empty) continue;
    bool valid = true;
    for (const std::string& f : row) valid = valid && IsValidUtf8(f);
    if (!valid) {
      errors.push_back(where + ": not valid UTF-8 (name the character set with --charset)");
      continue;
    }

    Contact c;
    c.where = where;
    c.name = direct[0] ? Cell(row, direct[0]) : FirstOf(row, names);
    if (Trim(c.name).empty()) {
      const std::string first = JoinNonEmpty({FirstOf(row, given), FirstOf(row, middle)}, " ");
      c.name = JoinNonEmpty({FirstOf(row, family), first}, ", ");
    }
    if (Trim(c.name).empty()) {
      errors.push_back(where + ": the row has no name");
      continue;
    }
    if (ownAddress) {
      c.address = {Cell(row, direct[1]), Cell(row, direct[2]), Cell(row, direct[3])};
    } else {
      c.address = AddressOf(h, row);
    }
    c.phone = direct[4] ? Cell(row, direct[4]) : FirstOf(row, phones);
    if (const size_t more = c.phone.find(" ::: "); more != std::string::npos) c.phone.erase(more);  // several numbers
    c.note = direct[5] ? Cell(row, direct[5]) : FirstOf(row, notes);
    contacts.push_back(std::move(c));
  }
}

}  // namespace txport
