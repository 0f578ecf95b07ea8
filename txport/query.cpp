// The entries that hold a text.
#include "txport/query.h"

#include "formats/text.h"
#include "txport/charset.h"

namespace txport {
namespace {

// The number as tx66 dials it, CP437.
std::string DialedNumber(const DirectoryRecord& entry, const PrefixTexts& prefixes) {
  // The trailing blanks go first, so the prefix is applied to the bare number, in a copy.
  std::string number(TrimRightView(entry.Phone));
  ApplyPrefix(prefixes, number);
  return number;
}

}  // namespace

// The text becomes CP437 before its capitals are made, to match the entries' fields. `prefixes` is
// kept by reference and must outlive the query.
EntryQuery::EntryQuery(std::string_view textUtf8, bool allFields, const PrefixTexts& prefixes)
    : upper_(Upper(Utf8ToCp437(textUtf8).text)), allFields_(allFields), prefixes_(prefixes) {}

bool EntryQuery::Matches(const DirectoryRecord& entry) const {
  if (!allFields_) return FieldsContainUpper(entry.Name.View(), DirectoryRecord::FieldWidth, upper_);
  if (FieldsContainUpper(entry.TextFields(), DirectoryRecord::FieldWidth, upper_)) return true;
  // Catches digits that only a prefix supplies; the number is passed as one field of its own
  // length.
  const std::string dialed = DialedNumber(entry, prefixes_);
  return FieldsContainUpper(dialed, dialed.size(), upper_);
}

std::string QueryLine(const DirectoryRecord& entry, const PrefixTexts& prefixes) {
  std::string line = Cp437ToUtf8(TrimRightView(entry.Name));
  line += '\t';
  line += Cp437ToUtf8(DialedNumber(entry, prefixes));
  line += '\t';
  line += Cp437ToUtf8(TrimRightView(entry.Phone));
  line += '\n';
  return line;
}

}  // namespace txport
