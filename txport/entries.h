#pragma once
// Contacts made directory entries: texts in CP437, three address lines, every
// field at most 32 characters, with a report of what had to change.
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "txport/contact.h"

namespace txport {

struct NewEntry {
  DirectoryRecord record;
  std::string where;                 // "FILE:LINE" of its card or row
  std::vector<std::string> changes;  // "Note cut to 32 characters", "ő as o" ...
  bool cut = false;                  // a field was longer than 32 characters
};

// The entry of a contact: the name trimmed; the number as stored
// (X-TELOX-PHONE) where it expands with `prefixes` to the contact's number,
// else that number (changed by another program); more than three address lines
// fitted into three (empty lines dropped first, then the lines from the third
// on joined by ", "); texts of several lines made one (" / " in the note, a
// blank elsewhere); UTF-8 to CP437 with the closest character; fields cut to
// 32 characters. Reserved is 0. What the contact holds beyond the fields
// (Contact::notKept) is one more change: "not kept: EMAIL ann@example.org; ...".
NewEntry EntryOf(Contact contact, const PrefixTexts& prefixes = PrefixTexts{});

// The report line of an entry that changed: `FILE:LINE: "NAME": change; ...`.
std::string ChangeReport(const NewEntry& entry);

}  // namespace txport
