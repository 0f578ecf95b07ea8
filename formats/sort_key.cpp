// The sort keys of the directory list and its order.
#include "formats/sort_key.h"

#include <algorithm>
#include <cstdint>

#include "formats/text.h"

namespace sortorder {
namespace {

constexpr int KeyWidth = DirectoryRecord::FieldWidth;
constexpr int WordsPerKey = KeyWidth / 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;

// A key as the sort compares it: upper-cased and held as four 64-bit words,
// each of eight bytes with the first in the highest place, so that comparing
// the words as numbers compares the 32 bytes by character code.
struct PreparedKey {
  uint64_t words[WordsPerKey];
  auto operator<=>(const PreparedKey&) const = default;
};

// The eight bytes with a to z made A to Z, all at once: a byte below 128
// whose value lies in a..z loses the bit 32.
uint64_t UpperWord(uint64_t x) {
  const uint64_t low = x & (kOnes * 0x7F);
  const uint64_t fromA = low + kOnes * (0x80 - 'a');
  const uint64_t pastZ = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t letters = (fromA ^ pastZ) & ~x & (kOnes * 0x80);
  return x - (letters >> 2);
}

PreparedKey Prepare(std::string_view key) {
  char padded[KeyWidth];
  CopyPadded(padded, key, KeyWidth);
  PreparedKey k{};
  for (int w = 0; w < WordsPerKey; ++w) {
    uint64_t bytes = 0;
    for (int b = 0; b < 8; ++b) bytes = (bytes << 8) | static_cast<unsigned char>(padded[w * 8 + b]);
    k.words[w] = UpperWord(bytes);
  }
  return k;
}

// What the shell sort moves: the rank of a key among the keys (equal keys
// have equal ranks, a greater key a greater rank) in the high 32 bits, the
// key's index in the low. Comparing ranks gives exactly the answers comparing
// the keys gives, so the exchanges are the same, and they move numbers.
using RankedKey = uint64_t;
uint32_t RankOf(RankedKey e) { return static_cast<uint32_t>(e >> 32); }
int IndexOf(RankedKey e) { return static_cast<int>(e & 0xFFFFFFFFu); }

// Elements 1..n of the answer are the ranked keys in the given order.
std::vector<RankedKey> Rank(std::span<const std::string_view> keys) {
  struct Keyed {
    PreparedKey key;
    int index;
  };
  const int n = static_cast<int>(keys.size());
  std::vector<Keyed> byKey(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) byKey[i] = {Prepare(keys[i]), i};
  std::sort(byKey.begin(), byKey.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<RankedKey> ranked(static_cast<size_t>(n) + 1);
  uint32_t rank = 0;
  for (int k = 0; k < n; ++k) {
    if (k > 0 && byKey[k - 1].key != byKey[k].key) ++rank;
    ranked[byKey[k].index + 1] = (static_cast<RankedKey>(rank) << 32) | static_cast<uint32_t>(byKey[k].index);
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
  const std::vector<std::string_view> views(keys.begin(), keys.end());
  return DisplayOrder(views);
}

std::vector<int> DisplayOrder(std::span<const std::string_view> keys) {
  // Elements 1 to n, as the list counts them; count is n + 1, the number of
  // records with the header, from which the first gap and the limits follow.
  std::vector<RankedKey> e = Rank(keys);
  const int count = static_cast<int>(keys.size()) + 1;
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
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = IndexOf(e[i + 1]);
  return order;
}
}  // namespace sortorder
