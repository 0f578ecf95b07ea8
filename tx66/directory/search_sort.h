#pragma once
// Search and sort: the sort keys, the directory list's lines, the sort itself
// and the search.
#include <string>

#include "formats/directory_record.h"

struct Program;

// The sort key of an entry for the configured SortType (32 characters).
std::string SortKeyOf(Program& p, const DirectoryRecord& entry);
// Sorts SortKeys 1..RecordCount-1 and fills ListLines in display order.
void SortDirectory(Program& p);
