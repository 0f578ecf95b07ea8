#pragma once
// Search and sort: the sort keys of the directory in display order, the lines
// of the directory list, the sort itself, and the text search over the entries.
#include <cstdint>
#include <string>

#include "formats/directory_record.h"

struct Program;
struct SortKey;

// The sort key of an entry for the configured SortType, 32 characters: the Name
// (types 0 and 1, and any type outside 0 to 6), Address1 to Address3 (2 to 4),
// the Phone after prefix expansion (5), or the Note (6).
std::string SortKeyOf(Program& p, const DirectoryRecord& entry);
// Sets `key` to the entry's sort key (as SortKeyOf) and record number, in
// place: building a table of keys allocates nothing per entry.
void SetSortKey(Program& p, const DirectoryRecord& entry, int16_t recordNumber, SortKey& key);
// True when SortType asks for a sorted list (1 to 6); any other value shows the
// directory in file order.
bool SortTypeSorts(int sortType);
// Sorts SortKeys 1..RecordCount-1 by their upper-cased keys (when SortType
// asks for it, with the status-line message and the high tone) and re-creates
// ListLines in display order: the Note for SortType 6, else the Name.
void SortDirectory(Program& p);
// Builds SortKeys from DirectoryEntries (not from the file) and sorts.
void RebuildSortKeys(Program& p);
// Searches the entries in file order for SearchText, from the entry after index
// `hit` on, without wrapping. repeat -1 searches again with the kept text; any
// other value asks for a new text first. On success `hit` is the index of the
// entry found; otherwise it is unchanged (and past the last entry the
// not-found report is shown).
void SearchDirectory(Program& p, int repeat, int16_t& hit);
// The search-text window on row 24: the text is edited until ENTER and
// returned without surrounding blanks.
void EnterSearchText(Program& p, std::string& text);
// '"' + SearchText + '" NOT FOUND' on the status line for 4 seconds.
void SearchNotFound(Program& p);
