// Fuzz target: the call log's lines over any bytes. The lines read block by
// block (blocks of a size the input chooses) are the lines read in one block;
// no line is longer than the longest kept; every line's kind, fields, length
// and date key can be taken, and the key without allocation is the key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/log_line.h"

namespace {
std::vector<std::string> Lines(std::string_view text, size_t block) {
  calllog::LineSplitter splitter;
  std::vector<std::string> lines;
  std::string_view line;
  size_t at = 0;
  for (size_t feeds = 0;; ++feeds) {
    while (splitter.Next(line)) {
      if (line.size() > calllog::MaxLineBytes) std::abort();
      lines.emplace_back(line);
    }
    if (splitter.Ended()) return lines;
    if (feeds > text.size() + 1) std::abort();  // every feed but the last gives bytes
    const std::string_view piece = at < text.size() ? text.substr(at, block) : std::string_view();
    at += piece.size();
    splitter.Feed(piece);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t block = data[0] % 16 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> whole = Lines(text, text.size() + 1);
  if (Lines(text, block) != whole) std::abort();
  for (const std::string& line : whole) {
    calllog::Entry e;
    if (calllog::KindOf(line) == calllog::LineKind::Entry && calllog::ParseEntry(line, e))
      calllog::SecondsOf(e.length);
    calllog::NoteText(line);
    const std::string_view head = std::string_view(line).substr(0, 16);
    calllog::KeyBuffer buffer;
    if (calllog::DateKeyOf(head, buffer) != calllog::DateKey(head)) std::abort();
  }
  return 0;
}
