// The sort keys of the seven orders and the display order of the list.
#include <gtest/gtest.h>

#include <string>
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
  PrefixTexts prefixes;
  prefixes[1] = "1-";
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

}  // namespace
