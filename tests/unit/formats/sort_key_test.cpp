// The sort keys of the seven orders and the display order of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "formats/sort_key.h"

namespace {

DirectoryRecord Entry(const std::string& name, const std::string& phone = "", const std::string& note = "") {
  DirectoryRecord r;
  r.SetField(1, name);
  r.SetField(2, name + " street");
  r.SetField(3, "line 2");
  r.SetField(4, "line 3");
  r.SetField(5, phone);
  r.SetField(6, note);
  return r;
}

TEST(SortKey, KeyOfEachOrder) {
  const PrefixTexts prefixes = {"", "1-"};
  const DirectoryRecord e = Entry("Smith", " A555-1234", "friend");
  struct {
    int sortType;
    std::string want;
  } cases[] = {
      {0, "Smith"}, {1, "Smith"}, {2, "Smith street"}, {3, "line 2"}, {4, "line 3"}, {5, "1-555-1234"},
      {6, "friend"}, {7, "Smith"}, {-1, "Smith"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sortType);
    EXPECT_EQ(sortorder::KeyOf(c.sortType, e, prefixes), c.want + std::string(32 - c.want.size(), ' '));
  }
  EXPECT_FALSE(sortorder::Sorts(0));
  EXPECT_TRUE(sortorder::Sorts(1));
  EXPECT_TRUE(sortorder::Sorts(6));
  EXPECT_FALSE(sortorder::Sorts(7));
}

TEST(SortKey, DisplayOrder) {
  struct {
    const char* name;
    std::vector<std::string> keys;
    std::vector<int> want;
  } cases[] = {
      {"none", {}, {}},
      {"one", {"x"}, {0}},
      // The two Smiths compare equal; the exchanges leave them in this order.
      {"case does not count", {"smith", "Adams", "SMITH"}, {1, 0, 2}},
      {"a blank before every letter", {"SMITHSON", "SMITH"}, {1, 0}},
      {"empty keys first", {"b", "", "a", ""}, {1, 3, 2, 0}},
      {"expanded numbers", {"555-1234", "1-555-1234"}, {1, 0}},
      {"bytes above 127 after the letters", {"\x82t", "zed", "Abe"}, {2, 1, 0}},
      {"the bytes past the first eight decide",
       {"Anderson, Mallory 2", "ANDERSON, Mallory 1", "anderson, Karl"},
       {2, 1, 0}},
      {"only 32 characters count", {std::string(32, 'b') + "a", std::string(33, 'a'), std::string(32, 'B') + "0"},
       {1, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortorder::DisplayOrder(c.keys), c.want);
  }
}

// The list's order as the shell sort with halving gaps and repeated passes
// gives it, step by step: keys upper-cased (a to z only) and compared byte by
// byte over 32 characters, padded with blanks; the exchanges move key and
// index together.
std::vector<int> ReferenceOrder(const std::vector<std::string>& keys) {
  const int n = static_cast<int>(keys.size());
  std::vector<std::pair<std::string, int>> e(n + 1);
  for (int i = 0; i < n; ++i) {
    std::string k = keys[i].substr(0, 32);
    k.resize(32, ' ');
    for (char& c : k)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    e[i + 1] = {k, i};
  }
  const int count = n + 1;
  for (int gap = count; gap > 0; gap /= 2) {
    int limit = count - gap - 1;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int i = 1; i <= limit; ++i) {
        if (e[i].first > e[i + gap].first) {
          std::swap(e[i], e[i + gap]);
          lastSwap = i;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
  std::vector<int> order;
  for (int i = 1; i <= n; ++i) order.push_back(e[i].second);
  return order;
}

// n keys of one kind, the same for the same seed.
std::vector<std::string> Keys(const std::string& kind, int n, uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](const std::string& from, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += from[random() % from.size()];
    return s;
  };
  const std::string letters = "abcxyzABCXYZ \x82\xE9~0";
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    if (kind == "random names") {
      keys.push_back(pick(letters, static_cast<int>(random() % 40)));
    } else if (kind == "heavy duplicates") {
      static const char* const names[] = {"smith", "SMITH", "Adams", "", "adams ", "Zed"};
      keys.push_back(names[random() % 6]);
    } else if (kind == "differ after 8 bytes") {
      keys.push_back(std::string(random() % 2 ? "Anderson" : "ANDERSON") + pick("aB ", static_cast<int>(random() % 4)));
    } else {  // differ after 32 bytes: only the 32nd byte counts, what follows does not
      keys.push_back(std::string(31, 'q') + pick("qQr", 1) + pick("abc", static_cast<int>(random() % 5)));
    }
  }
  return keys;
}

// The order comes from a faster method than the shell sort's passes; it must
// be that sort's order exactly, equal keys included, at every size.
TEST(SortKey, DisplayOrderIsTheShellSortsOrder) {
  std::vector<int> sizes;
  for (int n = 0; n <= 70; ++n) sizes.push_back(n);
  // 32,766 is the most a directory holds; txport orders any file, and from
  // 65,536 keys on the sort works with wider numbers (tried on one kind).
  for (int n : {127, 128, 129, 500, 1000, 4095, 4096, 32765, 32766, 70000}) sizes.push_back(n);
  for (const std::string kind : {"random names", "heavy duplicates", "differ after 8 bytes", "differ after 32 bytes"}) {
    for (int n : sizes) {
      if (n > 32766 && kind != "heavy duplicates") continue;
      SCOPED_TRACE(kind + ", " + std::to_string(n) + " keys");
      const std::vector<std::string> keys = Keys(kind, n, static_cast<uint32_t>(n) * 7 + 1);
      ASSERT_EQ(sortorder::DisplayOrder(keys), ReferenceOrder(keys));
    }
  }
}

}  // namespace
