// Stand-in until search and sort are built: the list in file order, by name.
#include "tx66/directory/search_sort.h"

#include "formats/text.h"
#include "tx66/program.h"

std::string SortKeyOf(Program& p, const DirectoryRecord& entry) {
  (void)p;
  return entry.Name;
}

void SortDirectory(Program& p) {
  auto& d = p.dir;
  d.ListLines.assign(d.SortKeys.size(), std::string());
  for (int i = 1; i < d.RecordCount; ++i) d.ListLines[i] = TrimRight(d.DirectoryEntries[i].Name);
}
