#pragma once
// Contacts made directory entries: texts in CP437, three address lines, every
// field at most 32 characters, with a report of what had to change.
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "txport/contact.h"

namespace txport {

struct NewEntry {
  DirectoryRecord record;
  std::string where;                 // "FILE:LINE" of its card or row
  std::vector<std::string> changes;  // "Note cut to 32 characters", "ő as o" ...
};

// The entry of a contact: the name trimmed; more than three address lines
// fitted into three (empty lines dropped first, then the lines from the third
// on joined by ", "); texts of several lines made one (" / " in the note, a
// blank elsewhere); UTF-8 to CP437 with the closest character; fields cut to
// 32 characters. Reserved is 0.
NewEntry EntryOf(const Contact& contact);

// The report line of an entry that changed: `FILE:LINE: "NAME": change; ...`.
std::string ChangeReport(const NewEntry& entry);

}  // namespace txport
