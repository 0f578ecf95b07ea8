#pragma once
// The UID of a directory entry in vCard and folder exports. A directory
// record has no room for an identifier, so the UID is derived from what
// stays when an entry is edited: its name and its place among the entries of
// the same name.
//
// The rule: the n-th entry (counted from 1 in file order) whose name, trailing
// blanks removed and converted to UTF-8, is NAME has the UID that is the
// name-based UUID (version 5, SHA-1) of the text "n NAME" in the namespace
// EntryUidNamespace, written in lower case as 8-4-4-4-12 hexadecimal digits.
// In Python: uuid.uuid5(uuid.UUID(EntryUidNamespace), f"{n} {name}").
//
// So exporting the same directory again, or after an edit of anything but the
// name, gives the same UIDs; a rename gives the entry a new UID, and deleting
// one of several entries of the same name renumbers the later ones.
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "formats/directory_record.h"

namespace txport {

inline constexpr const char* EntryUidNamespace = "8f347a8e-22b5-4f92-87c4-28f453613c24";

// The UID of the `sameName`-th entry (from 1) whose name, in UTF-8 without
// trailing blanks, is `nameUtf8`.
std::string EntryUid(std::string_view nameUtf8, int sameName);

// Gives the UIDs of entries met in file order: each call answers the UID of
// the next entry, counting the entries of the same name met before it.
class EntryUids {
 public:
  std::string Next(const DirectoryRecord& entry);

 private:
  // The names met so far and how often: an open-addressed table of slots
  // over one block of the names' bytes (CP437, which counts as UTF-8 does).
  struct Slot {
    uint64_t hash = 0;
    uint32_t at = 0;      // the name in names_
    uint32_t length = 0;
    int count = 0;        // 0: the slot is free
  };
  int Count(std::string_view name);
  std::vector<Slot> slots_;
  std::string names_;
  size_t used_ = 0;
};

// The 20-byte SHA-1 digest of the bytes (FIPS 180-4).
std::string Sha1(std::string_view bytes);

}  // namespace txport
