#pragma once
// The cards of a sync's folder: one card read from its file as the directory
// would hold it, and the cards written for entries (new ones, and cards
// rewritten for an entry that changed, keeping what the card held beyond the
// entry's fields).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"

namespace txport {

// One card file of the folder.
struct FolderCard {
  std::string file;        // its name in the folder
  std::string path;        // its host path
  std::string bytes;       // the file's bytes; empty for a card not read (the state's, unchanged)
  uint64_t hash = 0;       // CardHash of the bytes
  uint64_t stamp = 0;      // FileStamp of the file
  std::string uid;         // empty when the card cannot be read
  DirectoryRecord record;  // the entry it makes (Reserved 0)
  int place = 0;           // X-TELOX-RECORD: its entry's place when written, 0 none
  bool fits = false;       // the entry holds the card's fields whole
  std::string problem;     // why the card is left alone, when it is
  // The other versions of a conflict the file carried (X-TELOX-CONFLICT,
  // txport/conflict_card.h); `bytes` are then the card without them.
  std::vector<std::string> carried;
};

// Reads card.bytes: uid, record, place, fits and problem. A card fits when the
// file holds one readable card with a UID and a name, and no field is longer
// than the directory's 32 characters. `prefixes` tell the number as stored
// from one another program changed (EntryOf). card.hash is the caller's to
// set (CardHash of the bytes): the caller has it already.
void ReadCard(FolderCard& card, const PrefixTexts& prefixes);

// The card of a new entry (vCard 3.0), which stands at `place` (from 1).
std::string NewCard(const DirectoryRecord& entry, const std::string& uid, int place, const PrefixTexts& prefixes);

// The card `old` (a card that fits) rewritten with the fields of `entry`: its
// vCard version, its place and its other properties (e-mail, further
// numbers, organisation ...) stay, and so does its UID line as written when
// `uid` is its UID.
std::string UpdatedCard(std::string_view old, const DirectoryRecord& entry, const std::string& uid,
                        const PrefixTexts& prefixes);

// The card with `uid` as its UID (the UID line replaced, or one added after
// BEGIN), its other lines as they are.
std::string CardWithUid(std::string card, const std::string& uid);

// The UID of the `sameName`-th entry (from 1) of the name of `entry`, the
// rule of the folder export.
std::string UidOf(const DirectoryRecord& entry, int sameName);

// The file name of a card of that UID: "UID.vcf", with the bytes a file name
// should not hold (anything but letters, digits, "-", "_", ".", "@") as "_".
std::string CardFileOf(const std::string& uid);

}  // namespace txport
