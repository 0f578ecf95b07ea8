// The sort keys of the directory list and its order.
#include "formats/sort_key.h"

#include <array>
#include <cstring>

#include "formats/text.h"

namespace sortorder {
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
  // Elements 1 to n, as the list counts them; count is n + 1, the number of
  // records with the header, from which the first gap and the limits follow.
  const int n = static_cast<int>(keys.size());
  std::vector<CompareKey> k(static_cast<size_t>(n) + 1);
  std::vector<int> order(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    k[i] = CompareKeyOf(keys[static_cast<size_t>(i - 1)]);
    order[i] = i - 1;
  }
  const int count = n + 1;
  for (int gap = count; gap > 0; gap /= 2) {
    int limit = count - gap - 1;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int i = 1; i <= limit; ++i) {
        if (std::memcmp(k[i].data(), k[i + gap].data(), KeyWidth) > 0) {
          std::swap(k[i], k[i + gap]);
          std::swap(order[i], order[i + gap]);
          lastSwap = i;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
  order.erase(order.begin());
  return order;
}
}  // namespace sortorder
