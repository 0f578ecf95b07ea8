#pragma once
// The orders of the directory list: the sort key of an entry for each of the
// seven sort types, and the display order the sort of the list gives.
//
//   0  file order (the key is the Name, not sorted)
//   1  Name            4  Address3
//   2  Address1        5  Phone after prefix expansion
//   3  Address2        6  Note
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"

namespace sortorder {
constexpr int Unsorted = 0;
constexpr int ByPhone = 5;
constexpr int ByNote = 6;
constexpr int Highest = 6;

// True when the sort type asks for a sorted list (1 to 6); any other value
// keeps the file order.
bool Sorts(int sortType);

// The key of an entry for a sort type, exactly 32 characters: Address1 to
// Address3 for 2 to 4, the Phone after ApplyPrefix for 5, the Note for 6, the
// Name for every other value.
std::string KeyOf(int sortType, const DirectoryRecord& entry, const PrefixTexts& prefixTable);

// The display order of entries with these keys: element i of the answer is the
// index in `keys` of the entry shown i-th. Keys compare upper-cased (a to z
// only), byte by byte over 32 characters, trailing blanks included. The order
// is the one of a shell sort with halving gaps and repeated passes per gap, so
// that entries with equal keys come in the order the directory list shows them;
// it is reached faster (the keys ranked, then each gap's chains put in order by
// counting), with the same answer.
std::vector<int> DisplayOrder(const std::vector<std::string>& keys);
// Key i (0-based) of the entries to order, read where it lies.
using KeyAt = std::function<std::string_view(int)>;
// The same for `n` keys that stay where they are (each taken padded or cut to
// 32 characters): nothing is copied per key; the sort holds a few words per
// key (a word of the key, its index, rank and place).
std::vector<int> DisplayOrder(int n, const KeyAt& keyAt);
}  // namespace sortorder
