// The sort keys of the directory list and its order.
#include "formats/sort_key.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/text.h"

namespace sortorder {
namespace {

constexpr int KeyWidth = DirectoryRecord::FieldWidth;
constexpr int WordsPerKey = KeyWidth / 8;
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

// Bytes 8w to 8w + 7 of a key as the sort compares them: upper-cased, the
// first in the highest place, so that comparing words as numbers compares the
// bytes by character code. A key shorter than 32 bytes counts as padded with
// blanks.
uint64_t KeyWord(std::string_view key, int w) {
  const size_t at = static_cast<size_t>(w) * 8;
  uint64_t bytes = 0;
  if (key.size() >= at + 8) {
    std::memcpy(&bytes, key.data() + at, 8);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
  } else {
    for (size_t b = at; b < at + 8; ++b)
      bytes = (bytes << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : static_cast<unsigned char>(' '));
  }
  return UpperWord(bytes);
}

// What the sort of the keys moves: one word of a key beside the key's index.
struct KeyedWord {
  uint64_t word;
  uint32_t index;
};

// Sorts [begin, end) by word `w` of their keys, then each run of elements
// whose words are equal by the next word, down to the last: the elements end
// in the order of their whole keys, and each key is read once per word, not
// once per comparison.
void SortByWords(KeyedWord* begin, KeyedWord* end, int w, const KeyAt& keyAt) {
  for (KeyedWord* e = begin; e != end; ++e) e->word = KeyWord(keyAt(static_cast<int>(e->index)), w);
  std::sort(begin, end, [](const KeyedWord& a, const KeyedWord& b) { return a.word < b.word; });
  if (w + 1 == WordsPerKey) return;
  for (KeyedWord* run = begin; run != end;) {
    KeyedWord* runEnd = run + 1;
    while (runEnd != end && runEnd->word == run->word) ++runEnd;
    if (runEnd - run > 1) SortByWords(run, runEnd, w + 1, keyAt);
    run = runEnd;
  }
}

// True when two keys are equal compared upper-cased over 32 bytes.
bool SameKey(std::string_view a, std::string_view b) {
  for (int w = 0; w < WordsPerKey; ++w)
    if (KeyWord(a, w) != KeyWord(b, w)) return false;
  return true;
}

// What the shell sort moves: the rank of a key among the keys (equal keys
// have equal ranks, a greater key a greater rank) in the high 32 bits, the
// key's index in the low. Comparing ranks gives exactly the answers comparing
// the keys gives, so the exchanges are the same, and they move numbers.
using RankedKey = uint64_t;
uint32_t RankOf(RankedKey e) { return static_cast<uint32_t>(e >> 32); }
int IndexOf(RankedKey e) { return static_cast<int>(e & 0xFFFFFFFFu); }

// Elements 1..n of the answer are the ranked keys in the given order.
std::vector<RankedKey> Rank(int n, const KeyAt& keyAt) {
  std::vector<KeyedWord> byKey(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) byKey[i].index = static_cast<uint32_t>(i);
  SortByWords(byKey.data(), byKey.data() + n, 0, keyAt);
  std::vector<RankedKey> ranked(static_cast<size_t>(n) + 1);
  uint32_t rank = 0;
  for (int k = 0; k < n; ++k) {
    const uint32_t index = byKey[k].index;
    if (k > 0 && !SameKey(keyAt(static_cast<int>(byKey[k - 1].index)), keyAt(static_cast<int>(index)))) ++rank;
    ranked[index + 1] = (static_cast<RankedKey>(rank) << 32) | index;
  }
  return ranked;
}

}  // namespace

bool Sorts(int sortType) { return sortType >= 1 && sortType <= Highest; }

std::string KeyOf(int sortType, const DirectoryRecord& entry, const PrefixTexts& prefixTable) {
  switch (sortType) {
    case 2:
    case 3:
    case 4:
    case ByNote:
      return PadField(entry.Field(sortType), KeyWidth);
    case ByPhone: {
      std::string phone = entry.Phone;
      ApplyPrefix(prefixTable, phone);
      return PadField(phone, KeyWidth);
    }
    default:
      return PadField(entry.Name, KeyWidth);
  }
}

std::vector<int> DisplayOrder(const std::vector<std::string>& keys) {
  return DisplayOrder(static_cast<int>(keys.size()), [&keys](int i) { return std::string_view(keys[i]); });
}

std::vector<int> DisplayOrder(int n, const KeyAt& keyAt) {
  // Elements 1 to n, as the list counts them; count is n + 1, the number of
  // records with the header, from which the first gap and the limits follow.
  n = std::max(n, 0);
  std::vector<RankedKey> e = Rank(n, keyAt);
  const int count = n + 1;
  for (int gap = count; gap > 0; gap /= 2) {
    int limit = count - gap - 1;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int i = 1; i <= limit; ++i) {
        if (RankOf(e[i]) > RankOf(e[i + gap])) {
          std::swap(e[i], e[i + gap]);
          lastSwap = i;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (size_t i = 0; i < order.size(); ++i) order[i] = IndexOf(e[i + 1]);
  return order;
}
}  // namespace sortorder
