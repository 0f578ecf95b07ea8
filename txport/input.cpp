// Input files made ready for reading.
#include "txport/input.h"

#include "formats/text.h"
#include "txport/charset.h"

namespace txport {

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line); }

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (end == text.size()) {
      lines.push_back({number, text.substr(start)});
      break;
    }
    lines.push_back({number++, text.substr(start, end - start)});
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const Line& l : SplitLines(text)) lines.emplace_back(l.text);
  if (lines.empty() || (!text.empty() && (text.back() == '\n' || text.back() == '\r'))) lines.emplace_back();
  return lines;
}

std::string JoinNonEmpty(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const std::string& raw : parts) {
    const std::string p = Trim(raw);
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

bool PrepareInput(std::string_view bytes, const std::string& file, const std::string& charset,
                  std::string& text, Messages& errors) {
  std::string from = charset;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    from = "UTF-16";  // iconv reads the byte-order mark and drops it
  }
  if (!from.empty() && !IsUtf8Name(from)) {
    if (!ToUtf8(from, bytes, text)) {
      errors.push_back(file + ": cannot read the file as " + from);
      return false;
    }
  } else {
    text = std::string(bytes);
  }
  for (const Line& line : SplitLines(text)) {
    if (line.text.find('\0') != std::string_view::npos) {
      errors.push_back(Where(file, line.number) + ": a NUL byte; this is not a text file");
      return false;
    }
    if (line.text.size() > MaxLineBytes) {
      errors.push_back(Where(file, line.number) + ": a line longer than " + std::to_string(MaxLineBytes) +
                       " bytes");
      return false;
    }
  }
  return true;
}

}  // namespace txport
