// Splitting DOS file names into path and base name.
#include "platform/dos_path.h"

#include "formats/text.h"

// Splits a name in place; a host path gives up its folders first, so the later dot cut and
// upper-casing touch only its last component.
int LastBackslash(const std::string& text) {
  const size_t pos = text.rfind('\\');
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

bool IsHostPath(const std::string& path) { return path.find('/') != std::string::npos; }

void SplitPath(std::string& name, std::string& path, int16_t& changed) {
  if (IsHostPath(name)) {
    name = Trim(name);
    const size_t last = name.find_last_of("\\/") + 1;
    path = name.substr(0, last);
    name.erase(0, last);
    changed = -1;
  }
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    name.erase(dot);
    changed = -1;
  }
  // The 1-based position doubles as the count of characters to move: C:\DIR\FILE gives 7, which
  // takes C:\DIR\.
  size_t p = static_cast<size_t>(LastBackslash(name));
  if (p == 0) {
    // With no backslash only a drive moves: C:FILE has its colon at 1, so p is 2.
    const size_t colon = name.find(':');
    p = colon == std::string::npos ? 0 : colon + 1;
  }
  if (p != 0) {
    path = Upper(name.substr(0, p));
    name.erase(0, p);
    changed = -1;
  }
  name = Upper(Trim(name));
}
