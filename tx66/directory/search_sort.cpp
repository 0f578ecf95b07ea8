// Search and sort of the directory.
#include "tx66/directory/search_sort.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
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
constexpr int WordsPerKey = KeyWidth / 8;

// A key as the sort compares it: upper-cased and held as four 64-bit words,
// each of eight bytes with the first in the highest place, so that comparing
// the words as numbers compares the 32 bytes by character code.
struct PreparedKey {
  uint64_t words[WordsPerKey];
  auto operator<=>(const PreparedKey&) const = default;
};

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes with a to z made A to Z, all at once: a byte below 128
// whose value lies in a..z loses the bit 32.
uint64_t UpperWord(uint64_t x) {
  const uint64_t low = x & (kOnes * 0x7F);
  const uint64_t fromA = low + kOnes * (0x80 - 'a');
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t letters = (fromA ^ pastZ) & ~x & (kOnes * 0x80);
  return x - (letters >> 2);
}

PreparedKey Prepare(const FieldText& key) {
  PreparedKey k{};
  for (int w = 0; w < WordsPerKey; ++w) {
    uint64_t bytes = 0;
    for (int b = 0; b < 8; ++b) bytes = (bytes << 8) | static_cast<unsigned char>(key.data()[w * 8 + b]);
    k.words[w] = UpperWord(bytes);
  }
  return k;
}

// What the shell sort moves: the rank of an element's key among the keys
// (equal keys have equal ranks, a greater key a greater rank) in the high 32
// bits, the SortKeys element in the low. Comparing ranks gives exactly the
// answers comparing the keys gives, so the exchanges are the same.
using RankedElement = uint64_t;
inline uint32_t RankOf(RankedElement e) { return static_cast<uint32_t>(e >> 32); }
inline int ElementOf(RankedElement e) { return static_cast<int>(e & 0xFFFFFFFFu); }

// The ranked elements 1..count of the keys (element 0 is not used).
std::vector<RankedElement> Rank(const std::vector<SortKey>& sortKeys, int count) {
  struct Keyed {
    PreparedKey key;
    int element;
  };
  std::vector<Keyed> byKey(count);
  for (int i = 1; i <= count; ++i) byKey[i - 1] = {Prepare(sortKeys[i].Key), i};
  std::sort(byKey.begin(), byKey.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<RankedElement> ranked(count + 1);
  uint32_t rank = 0;
  for (int k = 0; k < count; ++k) {
    if (k > 0 && byKey[k - 1].key != byKey[k].key) ++rank;
    ranked[byKey[k].element] = (static_cast<RankedElement>(rank) << 32) | static_cast<uint32_t>(byKey[k].element);
  }
  return ranked;
}

// The shell sort with halving gaps and repeated passes per gap, exactly in
// this form: the order of equal keys is the one these exchanges give.
// elements[1..count-1] are sorted; elements[0] is not used.
void ShellSort(std::vector<RankedElement>& elements, int count) {
  for (int gap = count; gap > 0; gap /= 2) {
    int limit = count - gap - 1;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int i = 1; i <= limit; ++i) {
        if (RankOf(elements[i]) > RankOf(elements[i + gap])) {
          std::swap(elements[i], elements[i + gap]);
          lastSwap = i;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
}

// Moves the keys so that place i holds the key the sorted element i names,
// cycle by cycle in place; a place done is marked by naming itself.
void PutInOrder(std::vector<SortKey>& keys, const std::vector<RankedElement>& elements, int count) {
  std::vector<int> from(count + 1);
  for (int i = 1; i <= count; ++i) from[i] = ElementOf(elements[i]);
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
    // The sort moves ranked elements; the keys are put in their order once.
    std::vector<RankedElement> elements = Rank(d.SortKeys, entries);
    ShellSort(elements, d.RecordCount);
    PutInOrder(d.SortKeys, elements, entries);
  }

  // The list lines, element i for SortKeys element i; the texts keep their
  // storage from one sort to the next. Where the key is the field the list
  // shows (the key is a copy of the field), the line is taken from the key,
  // which lies in display order; otherwise from the entry.
  const size_t lines = std::max<size_t>(static_cast<size_t>(std::max<int>(p.start.SizeLimit, 0)) + 2,
                                        static_cast<size_t>(std::max(entries, 0)) + 1);
  d.ListLines.resize(lines);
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
    line.assign(TrimRightView(lineIsKey ? d.SortKeys[i].Key.View() : d.DirectoryEntries[index].Field(field)));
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
    if (ContainsUpper(e.Name, t) || ContainsUpper(e.Note, t) || ContainsUpper(e.Address1, t) ||
        ContainsUpper(e.Address2, t) || ContainsUpper(e.Address3, t) || ContainsUpper(e.Phone, t)) {
      hit = static_cast<int16_t>(i);
      return;
    }
  }
  SearchNotFound(p);
}
