// Search and sort of the directory.
#include "tx66/directory/search_sort.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/text.h"
#include "formats/prefix.h"
#include "formats/sort_key.h"
#include "platform/keys.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

// Puts keys 1..count in the display order (order[i] is the 0-based index
// among them of the key shown (i + 1)-th), cycle by cycle in place; a place
// done is marked by naming itself.
void PutInOrder(std::vector<SortKey>& keys, const std::vector<int>& order, int count) {
  std::vector<int> from(count + 1);
  for (int i = 1; i <= count; ++i) from[i] = order[i - 1] + 1;
  for (int start = 1; start <= count; ++start) {
    if (from[start] == start) continue;
    const SortKey first = keys[start];
    int place = start;
    while (from[place] != start) {
      const int next = from[place];
      keys[place] = keys[next];
      from[place] = place;
      place = next;
    }
    keys[place] = first;
    from[place] = place;
  }
}

// The field (1 to 6) a SortType takes its key from: Address1 to Address3 for
// 2 to 4, the Phone for 5, the Note for 6, else the Name.
int KeyFieldOf(int sortType) { return sortType >= 2 && sortType <= 6 ? sortType : 1; }

}  // namespace

bool SortTypeSorts(int sortType) { return sortType >= 1 && sortType <= 6; }

void SetSortKey(Program& p, const DirectoryRecord& entry, int16_t recordNumber, SortKey& key) {
  key.RecordNumber = recordNumber;
  const int field = KeyFieldOf(p.Configuration.SortType);
  if (field != 5) {
    key.Key = entry.Field(field);
    return;
  }
  std::string phone = entry.Phone;
  ApplyPrefix(p.Configuration.PrefixTable, phone);
  key.Key = phone;
}

std::string SortKeyOf(Program& p, const DirectoryRecord& entry) {
  SortKey key;
  SetSortKey(p, entry, 0, key);
  return key.Key;
}

void SortDirectory(Program& p) {
  auto& d = p.dir;
  const int entries = d.RecordCount - 1;
  const bool sorts = SortTypeSorts(p.Configuration.SortType);
  if (sorts) {
    StatusLine(p.tk, "Sorting " + NumberStr(entries) + " records - - please wait...");
    ToneHigh(p.tk);
  }
  if (sorts && entries > 1 &&
      static_cast<int>(d.SortKeys.size()) > entries) {
    // The keys are sorted where they are and put in their order once.
    const auto keyAt = [&d](int i) { return d.SortKeys[i + 1].Key.View(); };
    PutInOrder(d.SortKeys, sortorder::DisplayOrder(entries, keyAt), entries);
  }

  // The list lines, element i for SortKeys element i; the texts keep their
  // storage from one sort to the next. Where the key is the field the list
  // shows (the key is a copy of the field), the line is taken from the key,
  // which lies in display order; otherwise from the entry.
  // Elements 0 to RecordCount, as DirectoryEntries has them.
  const size_t lines = static_cast<size_t>(std::max(entries, 0)) + 2;
  FitTable(d.ListLines, lines);
  const int field = p.Configuration.SortType == 6 ? 6 : 1;  // the Note, else the Name
  const bool lineIsKey = KeyFieldOf(p.Configuration.SortType) == field;
  for (size_t i = 0; i < lines; ++i) {
    std::string& line = d.ListLines[i];
    const int index = i >= 1 && i <= static_cast<size_t>(std::max(entries, 0)) && i < d.SortKeys.size()
                          ? d.SortKeys[i].RecordNumber - 1
                          : 0;
    if (index < 1 || index >= static_cast<int>(d.DirectoryEntries.size())) {
      line.clear();
      continue;
    }
    line.assign(TrimRightView(lineIsKey ? d.SortKeys[i].Key.View() : d.DirectoryEntries[index].Field(field).View()));
  }
}

void RebuildSortKeys(Program& p) {
  auto& d = p.dir;
  StatusLine(p.tk, "Reading the directory...please wait...");
  const int count = d.RecordCount;
  if (static_cast<int>(d.SortKeys.size()) < count) d.SortKeys.resize(count);
  for (int r = 2; r <= count && r - 1 < static_cast<int>(d.DirectoryEntries.size()); ++r)
    SetSortKey(p, d.DirectoryEntries[r - 1], static_cast<int16_t>(r), d.SortKeys[r - 1]);
  SortDirectory(p);
}

void SearchNotFound(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  ToneHigh(p.tk);
  int style = 0, explode = 1, shadow = 0;
  MAKEWIND(p.tk, 24, 2, 24, 79, style, c.WindowFore, c.PanelBack, explode, shadow, "");
  SetPrintColours(p.tk, c.MenuBarFore, c.WindowBack);
  StatusLine(p.tk, "\"" + p.sel.SearchText + "\" NOT FOUND");
  double seconds = 4;
  int escaped = 0;
  WAIT(p.tk, seconds, escaped);
}

void EnterSearchText(Program& p, std::string& text) {
  const ColourVariables& c = p.tk.Colours();
  int style = 1, explode = 0, shadow = 0;
  MAKEWIND(p.tk, 24, 2, 24, 79, style, c.WindowFore, c.SearchBack, explode, shadow,
           "     E N T E R   S E A R C H   S T R I N G     ");
  Locate(p.tk, 24, 24);
  ShowCursor(p.tk, true);
  SetPrintColours(p.tk, c.WindowFore, c.SearchBack);
  Print(p.tk, "Search for: ");
  SetPrintColours(p.tk, c.EditFore, c.EditBack);
  int16_t key = 0;
  do {
    EditField(p.tk, text, 37, 58, key);
  } while (key != key::Enter);
  text = Trim(text);
}

void SearchDirectory(Program& p, int repeat, int16_t& hit) {
  auto& d = p.dir;
  if (d.RecordCount < 1) return;
  if (repeat != -1) {
    p.sel.SearchText.clear();
    EnterSearchText(p, p.sel.SearchText);
  }
  if (p.sel.SearchText.empty()) return;

  const std::string t = Upper(p.sel.SearchText);
  const int last = std::min<int>(d.RecordCount - 1, static_cast<int>(d.DirectoryEntries.size()) - 1);
  for (int i = std::max<int>(hit, 0) + 1; i <= last; ++i) {
    const DirectoryRecord& e = d.DirectoryEntries[i];
    // One pass over the six fields as they lie in the record.
    if (FieldsContainUpper(e.TextFields(), DirectoryRecord::FieldWidth, t)) {
      hit = static_cast<int16_t>(i);
      return;
    }
  }
  SearchNotFound(p);
}
