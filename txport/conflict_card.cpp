// The card that carries the other versions of a conflict.
#include "txport/conflict_card.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/text.h"
#include "txport/directory_io.h"
#include "txport/input.h"
#include "txport/vcard.h"

namespace txport {
namespace {

const char* const LineEnd = "\r\n";
const char* const EndLine = "END:VCARD";

// One content line of a card: its physical lines (folds kept) and its name.
struct ContentLine {
  std::string physical;  // each physical line ended by CR LF
  std::string logical;   // the folds undone
  std::string name;      // upper case, without a group ("ITEM1.TEL" is "TEL")
};

std::string NameOf(std::string_view logical) {
  const size_t end = logical.find_first_of(":;");
  std::string_view name = logical.substr(0, end);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return Upper(name);
}

std::vector<ContentLine> ContentLines(std::string_view bytes) {
  std::vector<ContentLine> lines;
  for (const Line& l : SplitLines(bytes)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
    if (folded && !lines.empty()) {
      lines.back().physical.append(l.text).append(LineEnd);
      lines.back().logical.append(l.text.substr(1));
      continue;
    }
    if (Trim(l.text).empty()) continue;
    ContentLine c;
    c.physical.append(l.text).append(LineEnd);
    c.logical = std::string(l.text);
    lines.push_back(std::move(c));
  }
  for (ContentLine& c : lines) c.name = NameOf(c.logical);
  return lines;
}

// A whole card as a text value: lines apart by "\n", escaped.
std::string Escaped(std::string_view card) {
  std::string out;
  out.reserve(card.size() + card.size() / 8);
  for (const Line& l : SplitLines(card)) {
    if (l.text.empty()) continue;
    if (!out.empty()) out += "\\n";
    for (const char c : l.text) {
      if (c == '\\' || c == ',' || c == ';') out += '\\';
      out += c;
    }
  }
  return out;
}

// The card of a text value, each line ended by CR LF.
std::string Unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 'n' || next == 'N') out += LineEnd;
    else out += next;
  }
  if (!out.empty() && out.back() != '\n') out += LineEnd;
  return out;
}

// True when the content line is the card's end.
bool IsEndLine(const ContentLine& c) { return Upper(Trim(c.logical)) == EndLine; }

// The card's lines as they are, without blank lines, each ended by CR LF, and
// its end as a card writes it.
std::string Normalized(std::string_view card) {
  std::string out;
  for (const ContentLine& c : ContentLines(card)) {
    if (IsEndLine(c)) out.append(EndLine).append(LineEnd);
    else out += c.physical;
  }
  return out;
}

bool WriteAll(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && done == bytes.size();
  if (!ok) error = path + ": cannot write: " + std::strerror(errno);
  return ok;
}

}  // namespace

bool MayCarryConflict(std::string_view bytes) {
  // Names of properties are the same in any case. Every card is looked at:
  // the search goes from one "-" to the next (the name's second byte, the
  // same in any case), and a card has only a few.
  const std::string_view name = ConflictProperty;
  constexpr size_t DashAt = 1;
  static_assert(ConflictProperty[DashAt] == '-');
  if (bytes.size() < name.size()) return false;
  const char* const first = bytes.data();
  const char* const last = first + bytes.size() - name.size() + DashAt;  // the last place the dash can be
  for (const char* dash = first + DashAt; dash <= last;) {
    dash = static_cast<const char*>(std::memchr(dash, '-', static_cast<size_t>(last - dash) + 1));
    if (!dash) return false;
    const char* const start = dash - DashAt;
    size_t i = 0;
    while (i < name.size() && UpperChar(start[i]) == name[i]) ++i;
    if (i == name.size()) return true;
    ++dash;
  }
  return false;
}

CarriedCard SplitConflicts(std::string_view bytes) {
  CarriedCard split;
  if (!MayCarryConflict(bytes)) {
    split.card = std::string(bytes);
    return split;
  }
  split.card.reserve(bytes.size());
  for (const ContentLine& c : ContentLines(bytes)) {
    if (c.name != ConflictProperty) {
      split.card += c.physical;
      continue;
    }
    const size_t colon = c.logical.find(':');
    if (colon != std::string::npos) split.carried.push_back(Unescaped(std::string_view(c.logical).substr(colon + 1)));
  }
  return split;
}

bool CarryConflict(std::string_view keep, std::string_view other, std::string& out) {
  const CarriedCard k = SplitConflicts(keep);
  std::vector<ContentLine> lines = ContentLines(k.card);
  if (lines.empty() || !IsEndLine(lines.back())) return false;
  const CarriedCard o = SplitConflicts(other);
  const std::string self = Normalized(k.card);
  std::vector<std::string> versions;
  auto add = [&](std::string_view card) {
    std::string v = Normalized(card);
    if (!v.empty() && v != self && std::find(versions.begin(), versions.end(), v) == versions.end()) {
      versions.push_back(std::move(v));
    }
  };
  for (const std::string& v : k.carried) add(v);
  add(o.card);
  for (const std::string& v : o.carried) add(v);

  std::string card;
  for (size_t i = 0; i + 1 < lines.size(); ++i) card += lines[i].physical;
  for (const std::string& v : versions) {
    const size_t start = card.size();
    card.append(ConflictProperty).append(":").append(Escaped(v));
    EndContentLine(card, start);
  }
  // The END line as a card writes it: one indented as the last line of a card
  // read would be taken for a fold of the carried version written before it.
  card.append(EndLine).append(LineEnd);
  out = std::move(card);
  return true;
}

bool ResolveFiles(const std::string& a, const std::string& b, std::string& error) {
  std::string first, second;
  if (!ReadWholeFile(a, first, error) || !ReadWholeFile(b, second, error)) return false;
  std::string card;
  if (!LooksLikeVcard(first)) {
    error = a + ": not a vCard; nothing was changed";
    return false;
  }
  if (!LooksLikeVcard(second) || !CarryConflict(second, first, card)) {
    error = b + ": not a vCard; nothing was changed";
    return false;
  }
  return WriteAll(a, card, error) && WriteAll(b, card, error);
}

}  // namespace txport
