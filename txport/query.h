#pragma once
// The entries of a directory that hold a text, one line each, for scripts
// and mail programs (a mail program's query command reads such lines).
#include <string>
#include <string_view>

#include "formats/directory_record.h"
#include "formats/prefix.h"

namespace txport {

// What an entry is looked for by.
class EntryQuery {
 public:
  // `textUtf8` is the text looked for, UTF-8; `allFields` looks in every
  // field and in the number as tx66 dials it, else in the name only.
  EntryQuery(std::string_view textUtf8, bool allFields, const PrefixTexts& prefixes);

  // True when the entry holds the text, compared as tx66's search compares:
  // the letters a to z as capitals, every other character as it is.
  bool Matches(const DirectoryRecord& entry) const;

 private:
  std::string upper_;  // the text in CP437, a to z made capitals
  bool allFields_;
  const PrefixTexts& prefixes_;
};

// The line of an entry: name, the number as tx66 dials it, the number as
// stored, apart by tabs, UTF-8, with a line end. No field can hold a tab or a
// line end here (the bytes below 32 come as their CP437 pictures).
std::string QueryLine(const DirectoryRecord& entry, const PrefixTexts& prefixes);

}  // namespace txport
