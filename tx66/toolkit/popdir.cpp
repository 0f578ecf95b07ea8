// The file picker and the directory search under it.
#include "tx66/toolkit/popdir.h"

#include <algorithm>
#include <vector>

#include "platform/dos_files.h"
#include "formats/text.h"
#include "platform/errors.h"
#include "tx66/toolkit/poplist.h"

namespace {

constexpr int CountOnly = 0x8000;
constexpr size_t ShortNameLength = 12;  // name, ".", extension
constexpr int ScreenColumns = 80;
// Where the list's window starts when its position is not a column: far
// enough left for the frame and the shadow.
constexpr int LeftmostColumn = 4;

// Stores one found file into its entry text: the name and its character 0 at
// the start (what follows a short name's 0 up to character 13 stays as it
// was), then the nine bytes of attribute, time, date and size.
void StoreEntry(std::string& text, const FoundFile& file) {
  if (text.size() < FoundEntryLength) text.resize(FoundEntryLength, ' ');
  std::string tail(9, '\0');
  tail[0] = static_cast<char>(file.attributes);
  // The host keeps no DOS packed time and date for the list; they read 0.
  const uint32_t size = static_cast<uint32_t>(std::clamp<int64_t>(file.size, 0, 0xFFFFFFFF));
  for (int b = 0; b < 4; ++b) tail[5 + b] = static_cast<char>((size >> (8 * b)) & 0xFF);
  if (file.name.size() <= ShortNameLength) {
    text.replace(0, file.name.size(), file.name);
    text[file.name.size()] = '\0';
    text.replace(13, 9, tail);
  } else {
    text = file.name + '\0' + tail;
  }
}

// The list item of an entry text: one blank and the name before its 0.
std::string ItemOf(const std::string& text) {
  const size_t zero = text.find('\0');
  return std::string(" ").append(text.substr(0, zero == std::string::npos ? std::min<size_t>(text.size(), 13) : zero));
}

// The widest text that fits in a list placed at `position` ("row:column", or a
// quadrant), so that its right frame stays within the screen.
size_t FittingWidth(const std::string& position) {
  int left = LeftmostColumn;
  if (const size_t colon = position.find(':'); colon != std::string::npos) {
    const double column = Val(position.substr(colon + 1));
    // A column beyond the screen centres the list, one before it starts it at 2.
    if (column >= LeftmostColumn && column < ScreenColumns) left = static_cast<int>(column);
  }
  return static_cast<size_t>(ScreenColumns - left);
}

}  // namespace

void FindFiles(Toolkit& tk, const std::string& pattern, std::span<std::string> texts, int& attrCount) {
  const bool countOnly = (attrCount & CountOnly) != 0;
  std::vector<FoundFile> found;
  const int error = tk.m.Files().FindFiles(pattern, attrCount & 0xFF, found);
  if (error != 0) {
    // A drive that is not ready is a critical error, which goes to the trap;
    // a bad path only makes the search fail.
    if (error == err::DiskNotReady) Trap(tk, error);
    attrCount = -1;
    return;
  }
  if (!countOnly) {
    const size_t stored = std::min(found.size(), texts.size());
    for (size_t i = 0; i < stored; ++i) StoreEntry(texts[i], found[i]);
  }
  attrCount = static_cast<int>(found.size());
}

int POPDIR(Toolkit& tk, const std::string& pattern, int rows, int fg, int bg, int titleFg, int titleBg,
           std::string& position, int& shadow, int& attrCount, std::string& name, int& clockRow) {
  const int attribute = attrCount & 0xFF;
  int count = attribute | CountOnly;
  FindFiles(tk, pattern, {}, count);
  if (count <= 0) {
    attrCount = 0;
    name.clear();
    return -2;
  }
  attrCount = count;

  // The filling pass takes at most as many entries as were counted.
  std::vector<std::string> entries(count, std::string(FoundEntryLength, ' '));
  int filled = attribute;
  FindFiles(tk, pattern, entries, filled);
  const int n = std::min(filled, count);
  if (n <= 0) {
    // The files went away between the two passes.
    attrCount = 0;
    name.clear();
    return -2;
  }
  // A name too long for the screen is shown cut; the name chosen is returned
  // whole.
  const size_t width = FittingWidth(position);
  std::vector<std::string> items, shown;
  items.reserve(n);
  shown.reserve(n);
  for (int i = 0; i < n; ++i) {
    items.push_back(ItemOf(entries[i]));
    shown.push_back(items.back().substr(0, width));
  }

  std::string title = pattern.substr(0, width);
  int shownRows = rows;
  int selection = 1;
  POPLIST(tk, title, shownRows, n, shown, fg, bg, titleFg, titleBg, position, shadow, selection, clockRow, 0);
  name.clear();
  if (selection != 0) name = items[selection - 1];
  return 0;
}
