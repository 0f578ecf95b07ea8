// Splitting DOS file names: the last backslash, the extension cut and the
// path moved out of the name.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos_path.h"

namespace {

TEST(LastBackslash, IsOneBasedAndZeroWithoutOne) {
  EXPECT_EQ(LastBackslash(""), 0);
  EXPECT_EQ(LastBackslash("HOME"), 0);
  EXPECT_EQ(LastBackslash("\\"), 1);
  EXPECT_EQ(LastBackslash("C:\\"), 3);
  EXPECT_EQ(LastBackslash("C:\\PHONES\\HOME"), 10);
}

TEST(SplitPath, CutsTheExtensionAndMovesThePath) {
  struct {
    std::string name, path;  // in
    std::string wantName, wantPath;
    int16_t changed;
  } cases[] = {
      {"C:\\PHONES\\HOME", "", "HOME", "C:\\PHONES\\", -1},
      {"C:\\PHONE.DIR", "", "PHONE", "C:\\", -1},
      // A period before the last backslash cuts the name there.
      {"C:\\OLD.V2\\LIST", "", "OLD", "C:\\", -1},
      {"a:list", "", "LIST", "A:", -1},
      {"c:\\phones\\  my ", "", "MY", "C:\\PHONES\\", -1},
      // No path in the name: the path is left as it was.
      {"  home ", "D:\\KEEP\\", "HOME", "D:\\KEEP\\", 0},
      {"work.dir", "D:\\KEEP\\", "WORK", "D:\\KEEP\\", -1},
      {"", "", "", "", 0},
      // A host path: the folders as typed, dots kept; the last component cut
      // and upper-cased.
      {" /home/Ann/.local/phones/home.dir ", "D:\\KEEP\\", "HOME", "/home/Ann/.local/phones/", -1},
      {"phones/friends", "", "FRIENDS", "phones/", -1},
      {"/list", "", "LIST", "/", -1},
      {"old.v2/sub\\list", "", "LIST", "old.v2/sub\\", -1},
  };
  for (const auto& c : cases) {
    std::string name = c.name, path = c.path;
    int16_t changed = 0;
    SplitPath(name, path, changed);
    EXPECT_EQ(name, c.wantName) << c.name;
    EXPECT_EQ(path, c.wantPath) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
  }
  // changed is only ever set, never cleared.
  std::string name = "HOME", path;
  int16_t changed = -1;
  SplitPath(name, path, changed);
  EXPECT_EQ(changed, -1);
}

}  // namespace
