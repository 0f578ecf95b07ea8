// The sort keys of the directory list and its order.
#include "formats/sort_key.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Runs this long or longer are put in order by their words' bytes (a radix
// sort) rather than by comparisons.
constexpr ptrdiff_t RadixRun = 256;

// Sorts [begin, end) by their words, a byte at a time from the lowest; a byte
// that is the same in every word is passed over. `spare` has room for the run.
void RadixSortWords(KeyedWord* begin, KeyedWord* end, KeyedWord* spare) {
  const auto n = static_cast<uint32_t>(end - begin);
  uint32_t counts[8][256] = {};
  for (const KeyedWord* e = begin; e != end; ++e)
    for (int b = 0; b < 8; ++b) ++counts[b][(e->word >> (8 * b)) & 0xFF];
  KeyedWord* from = begin;
  KeyedWord* to = spare;
  for (int b = 0; b < 8; ++b) {
    uint32_t* c = counts[b];
    if (c[(from->word >> (8 * b)) & 0xFF] == n) continue;
    uint32_t at = 0;
    for (int v = 0; v < 256; ++v) at += std::exchange(c[v], at);
    for (uint32_t i = 0; i < n; ++i) to[c[(from[i].word >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != begin) std::copy(from, from + n, begin);
}

// What ranking the keys gives: the keys in order and the rank of each.
struct Ranking {
  std::vector<uint32_t> byKey;  // byKey[k]: the index of the k-th key in order
  std::vector<uint32_t> rank;   // rank[i]: the rank of key i; equal keys have equal ranks
  uint32_t ranks = 0;           // the number of different keys
  bool ties = false;            // some keys are equal
};

// Sorts [begin, end), whose keys agree in their words before `w`, by word `w`
// of their keys, then each run whose words are equal by the next word, down to
// the last: a run equal to the last word is a run of equal keys. Each key is
// read once per word, not once per comparison. The keys take their places in
// byKey from `first` on and their ranks from `nextRank` on.
void SortByWords(KeyedWord* begin, KeyedWord* end, int w, const KeyAt& keyAt, KeyedWord* spare, Ranking& ranking,
                 uint32_t& nextRank, size_t first) {
  for (KeyedWord* e = begin; e != end; ++e) e->word = KeyWord(keyAt(static_cast<int>(e->index)), w);
  if (end - begin >= RadixRun)
    RadixSortWords(begin, end, spare);
  else
    std::sort(begin, end, [](const KeyedWord& a, const KeyedWord& b) { return a.word < b.word; });
  for (KeyedWord* run = begin; run != end;) {
    KeyedWord* runEnd = run + 1;
    while (runEnd != end && runEnd->word == run->word) ++runEnd;
    const size_t at = first + static_cast<size_t>(run - begin);
    if (runEnd - run > 1 && w + 1 < WordsPerKey) {
      SortByWords(run, runEnd, w + 1, keyAt, spare, ranking, nextRank, at);
    } else {
      if (runEnd - run > 1) ranking.ties = true;
      for (KeyedWord* e = run; e != runEnd; ++e) {
        ranking.byKey[at + static_cast<size_t>(e - run)] = e->index;
        ranking.rank[e->index] = nextRank;
      }
      ++nextRank;
    }
    run = runEnd;
  }
}

// The keys in order and their ranks: comparing ranks gives exactly the
// answers comparing the keys gives.
Ranking Rank(int n, const KeyAt& keyAt) {
  const auto count = static_cast<size_t>(n);
  std::vector<KeyedWord> words(count), spare(count);
  for (size_t i = 0; i < count; ++i) words[i].index = static_cast<uint32_t>(i);
  Ranking r;
  r.byKey.resize(count);
  r.rank.resize(count);
  uint32_t nextRank = 0;
  SortByWords(words.data(), words.data() + count, 0, keyAt, spare.data(), r, nextRank, 0);
  r.ranks = nextRank;
  return r;
}

// The shell sort of the list with halving gaps, on elements that hold a
// key's rank above `Shift` bits of its index; place p (0 to n - 1) starts
// with key p.
//
// Each gap of that sort ends with every chain of the gap (the places c,
// c + gap, c + 2 gap, ...) in order: its exchanges only put a smaller key
// before a greater one of the same chain, and the gap ends after a pass in
// which no pair of a chain was out of order (the pairs past the limit are
// those the last passes left in order). Equal keys are never exchanged, so
// in each chain they keep the order they had when the gap began. A chain has
// one such order, so any method that puts each chain in order and keeps
// equal keys in their order reaches the same list. Here each gap puts all
// its chains in order at once, by counting: the places are listed by the rank
// of their key (equal ranks in the order the places lie), and each chain then
// takes its keys from that list one after another. That is two passes over
// the list per gap, whatever the keys.
template <class Element, int Shift>
std::vector<int> ShellOrder(int n, const Ranking& ranking) {
  constexpr Element Low = (Element{1} << Shift) - 1;
  const auto count = static_cast<size_t>(n);
  // Where the keys of each rank begin among the keys in order.
  std::vector<Element> firstOfRank(static_cast<size_t>(ranking.ranks) + 1, 0);
  for (const uint32_t r : ranking.rank) ++firstOfRank[r + 1];
  for (size_t r = 1; r < firstOfRank.size(); ++r) firstOfRank[r] += firstOfRank[r - 1];

  std::vector<Element> e(count), next(count), byRank(count), cursor(firstOfRank.size()), fill;
  for (size_t p = 0; p < count; ++p) e[p] = (static_cast<Element>(ranking.rank[p]) << Shift) | static_cast<Element>(p);
  // The first gap is the number of records with the header, n + 1; each next
  // gap is half the one before. A gap of n or more has no pairs.
  for (size_t gap = (count + 1) / 2; gap > 0; gap /= 2) {
    if (gap >= count) continue;
    // The places in the order of their keys, each with its chain.
    std::copy(firstOfRank.begin(), firstOfRank.end(), cursor.begin());
    Element chain = 0;
    for (size_t p = 0; p < count; ++p) {
      byRank[cursor[e[p] >> Shift]++] = (chain << Shift) | static_cast<Element>(p);
      if (++chain == gap) chain = 0;
    }
    // Chain c fills its places c, c + gap, ... in that order.
    fill.resize(gap);
    for (size_t c = 0; c < gap; ++c) fill[c] = static_cast<Element>(c);
    for (size_t k = 0; k < count; ++k) {
      const Element c = byRank[k] >> Shift;
      next[fill[c]] = e[byRank[k] & Low];
      fill[c] += static_cast<Element>(gap);
    }
    e.swap(next);
  }
  std::vector<int> order(count);
  for (size_t p = 0; p < count; ++p) order[p] = static_cast<int>(e[p] & Low);
  return order;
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
  n = std::max(n, 0);
  const Ranking ranking = Rank(n, keyAt);
  // Without equal keys the sorted list is the one order there is.
  if (!ranking.ties) return {ranking.byKey.begin(), ranking.byKey.end()};
  // Ranks and indices below 2^16 share a 32-bit element, which halves what the
  // sort moves; larger lists take 64 bits.
  if (n < (1 << 16)) return ShellOrder<uint32_t, 16>(n, ranking);
  return ShellOrder<uint64_t, 32>(n, ranking);
}
}  // namespace sortorder
