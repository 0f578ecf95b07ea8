#pragma once
// The three-way merge of a sync: the directory's entries and the folder's
// cards now, against the state of the last sync, give the new directory, the
// cards to write and to remove, the new state and the report.
//
// The directory has no room for a UID, so its entries are followed by their
// contents: an entry whose six fields are those of a card of the state is
// that card's, unchanged (wherever it stands now). The others are paired by
// place: tx66 edits an entry where it stands, appends new entries and closes
// the gap of a deleted one, so an entry that changed stands among the same
// unchanged neighbours as before. Within such a gap the entries of the state
// and those of the directory are paired in order while they share a field;
// what is left is deleted (state) or added (directory).
//
// The folder's cards are followed by their UIDs. A card changed when its
// entry (the fields the directory holds) differs from the state's.
//
// For every card of the state:
//   changed on one side          the change goes to the other side;
//   changed on both, the same    nothing to do;
//   changed on both, otherwise   a conflict: the directory keeps its entry and
//                                the card is rewritten with it; the folder's
//                                version is added to the directory, and as a
//                                card of its own, its note starting with
//                                "Conflict copy: ";
//   deleted on one side          deleted on the other, unless the other
//                                changed it: then the changed one is kept;
//   a card that no longer fits   left as it is, with the entry; reported.
// New entries get a card (UID by the folder export's rule, one that no card
// has yet); new cards that fit become entries, while there is room; a new
// entry and a new card with the same fields are one (a sync that stopped
// part way, or a first sync of a folder exported from the directory).
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "txport/contact.h"
#include "txport/sync_cards.h"
#include "txport/sync_state.h"

namespace txport {

// The note of a conflict copy starts with this text.
inline constexpr const char* ConflictNote = "Conflict copy: ";

struct SyncCounts {
  size_t toFolderAdded = 0, toFolderChanged = 0, toFolderDeleted = 0;
  size_t toDirectoryAdded = 0, toDirectoryChanged = 0, toDirectoryDeleted = 0;
  size_t conflicts = 0, leftAlone = 0;
};

// A card file to write.
struct CardWrite {
  std::string file;
  std::string bytes;
};

struct SyncPlan {
  std::vector<DirectoryRecord> directory;  // the new entries, in order
  std::vector<CardWrite> writes;
  std::vector<std::string> removals;       // card files to remove
  SyncState state;                         // the new state (folder set by the caller)
  SyncCounts counts;
  Messages report;                         // conflicts, kept changes, cards left alone
  bool directoryChanged = false;
};

// Merges. `cards` are the folder's card files (read with ReadCard, or, when
// a file is the state's unchanged, with the state's UID and entry), in order
// of their names; `mostEntries` is the size limit of the directory.
SyncPlan Merge(const SyncState& state, const std::vector<DirectoryRecord>& directory,
               const std::vector<FolderCard>& cards, size_t mostEntries, const PrefixTexts& prefixes);

}  // namespace txport
