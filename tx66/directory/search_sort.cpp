// Search and sort of the directory.
#include "tx66/directory/search_sort.h"

#include <array>
#include <cstring>
#include <vector>

#include "formats/text.h"
#include "formats/prefix.h"
#include "platform/keys.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int KeyWidth = DirectoryRecord::FieldWidth;

// A key as the sort compares it: upper-cased and exactly 32 bytes.
using CompareKey = std::array<unsigned char, KeyWidth>;

CompareKey CompareKeyOf(const std::string& key) {
  CompareKey k;
  const std::string u = PadField(Upper(key), KeyWidth);
  std::memcpy(k.data(), u.data(), KeyWidth);
  return k;
}

bool Contains(const std::string& field, const std::string& upperText) {
  return Upper(field).find(upperText) != std::string::npos;
}

}  // namespace

bool SortTypeSorts(int sortType) { return sortType >= 1 && sortType <= 6; }

std::string SortKeyOf(Program& p, const DirectoryRecord& entry) {
  switch (p.Configuration.SortType) {
    case 2:
      return PadField(entry.Address1, KeyWidth);
    case 3:
      return PadField(entry.Address2, KeyWidth);
    case 4:
      return PadField(entry.Address3, KeyWidth);
    case 5: {
      std::string phone = entry.Phone;
      ApplyPrefix(p.Configuration.PrefixTable, phone);
      return PadField(phone, KeyWidth);
    }
    case 6:
      return PadField(entry.Note, KeyWidth);
    default:
      return PadField(entry.Name, KeyWidth);
  }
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
    // The shell sort with halving gaps and repeated passes per gap, exactly in
    // this form: the order of equal keys is the one these exchanges give. It
    // works on upper-cased copies of the keys and an index, then reorders.
    std::vector<CompareKey> keys(entries + 1);
    std::vector<int> order(entries + 1);
    for (int i = 1; i <= entries; ++i) {
      keys[i] = CompareKeyOf(d.SortKeys[i].Key);
      order[i] = i;
    }
    const int count = d.RecordCount;
    for (int gap = count; gap > 0; gap /= 2) {
      int limit = count - gap - 1;
      int lastSwap;
      do {
        lastSwap = 0;
        for (int i = 1; i <= limit; ++i) {
          if (std::memcmp(keys[i].data(), keys[i + gap].data(), KeyWidth) > 0) {
            std::swap(keys[i], keys[i + gap]);
            std::swap(order[i], order[i + gap]);
            lastSwap = i;
          }
        }
        limit = lastSwap;
      } while (lastSwap != 0);
    }
    std::vector<SortKey> sorted(entries + 1);
    for (int i = 1; i <= entries; ++i) sorted[i] = std::move(d.SortKeys[order[i]]);
    for (int i = 1; i <= entries; ++i) d.SortKeys[i] = std::move(sorted[i]);
  }

  // The list lines, element i for SortKeys element i.
  const size_t lines = std::max<size_t>(static_cast<size_t>(std::max<int>(p.start.SizeLimit, 0)) + 2,
                                        static_cast<size_t>(std::max(entries, 0)) + 1);
  d.ListLines.assign(lines, std::string());
  const bool notes = p.Configuration.SortType == 6;
  for (int i = 1; i <= entries && i < static_cast<int>(d.SortKeys.size()); ++i) {
    const int index = d.SortKeys[i].RecordNumber - 1;
    if (index < 1 || index >= static_cast<int>(d.DirectoryEntries.size())) continue;
    const DirectoryRecord& e = d.DirectoryEntries[index];
    d.ListLines[i] = TrimRight(notes ? e.Note : e.Name);
  }
}

void RebuildSortKeys(Program& p) {
  auto& d = p.dir;
  StatusLine(p.tk, "Reading the directory...please wait...");
  const int count = d.RecordCount;
  if (static_cast<int>(d.SortKeys.size()) < count) d.SortKeys.resize(count);
  for (int r = 2; r <= count && r - 1 < static_cast<int>(d.DirectoryEntries.size()); ++r) {
    d.SortKeys[r - 1].Key = SortKeyOf(p, d.DirectoryEntries[r - 1]);
    d.SortKeys[r - 1].RecordNumber = static_cast<int16_t>(r);
  }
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
    if (Contains(e.Name, t) || Contains(e.Note, t) || Contains(e.Address1, t) || Contains(e.Address2, t) ||
        Contains(e.Address3, t) || Contains(e.Phone, t)) {
      hit = static_cast<int16_t>(i);
      return;
    }
  }
  SearchNotFound(p);
}
