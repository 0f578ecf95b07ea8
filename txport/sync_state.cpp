// The sync state file.
#include "txport/sync_state.h"

#include <charconv>

#include "formats/text.h"

namespace txport {
namespace {

// Turns a SyncState into the text of its file and back, and makes the fingerprints that the state
// holds. StateText writes the header, then the folder, the prints, the directory's time and the
// cards, escaping text values and writing numbers as fixed-width hexadecimal. ParseState walks the
// same text with StateLines, cuts each line with SplitTabs and picks the line's kind by its first
// word and its number of values. Escaping on one side and Unescape on the other must stay in step,
// since a raw tab or line end inside a value would break the split.
const char* const StateHeader = "TELOX SYNC 1";
const char* const FolderWord = "FOLDER";
const char* const CardWord = "CARD";
const char* const PrintsWord = "PRINTS";
const char* const DirectoryWord = "DIRECTORY";
// With six fields this is 11; it is also the size of the array that SplitTabs fills, so a longer
// kind of line would need a larger MaxValues.
constexpr size_t CardValues = 5 + DirectoryRecord::FieldCount;  // the word, UID, file, hash, stamp, the fields
constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;
const char* const HexDigits = "0123456789ABCDEF";

bool Escaped(unsigned char c) { return c < ' ' || c == '%' || c >= 127; }

void AppendEscaped(std::string& out, std::string_view s) {
  for (const char ch : s) {
    // Where char is signed, a byte such as 0xE9 would be negative, and the shift below would index
    // before the start of HexDigits. A tab comes out as "%09".
    const auto c = static_cast<unsigned char>(ch);
    if (Escaped(c)) {
      out += '%';
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    } else {
      out += ch;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value with its %XX undone; false for a "%" without two hex digits.
bool Unescape(std::string_view s, std::string& out) {
  size_t at = s.find('%');
  if (at == std::string_view::npos) {
    out.assign(s);  // most values hold no escape: one copy
    return true;
  }
  out.assign(s.substr(0, at));
  for (; at < s.size(); ++at) {
    if (s[at] != '%') {
      out += s[at];
      continue;
    }
    // Both digits must lie inside the value: "%4" at its end has size 2, and 0 + 2 >= 2 refuses
    // it.
    if (at + 2 >= s.size()) return false;
    const int hi = HexValue(s[at + 1]), lo = HexValue(s[at + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step passes the "%".
    at += 2;
  }
  return true;
}

// Writes the tab before the number too, then 16 digits with leading zeros, the exact width
// ParseHex asks for.
void AppendHex(std::string& out, uint64_t v) {
  out += '\t';
  for (int i = 15; i >= 0; --i) out += HexDigits[(v >> (i * 4)) & 15];
}

bool ParseHex(std::string_view h, uint64_t& v) {
  const auto r = std::from_chars(h.data(), h.data() + h.size(), v, 16);
  // from_chars stops quietly at the first character that is no digit and takes short numbers, so
  // the length and the end pointer are checked as well. Sixteen digits cannot overflow 64 bits.
  return h.size() == 16 && r.ec == std::errc() && r.ptr == h.data() + h.size();
}

// The tab-separated values of a line, at most MaxValues of them, in
// `parts`; their count, or MaxValues + 1 when the line holds more.
constexpr size_t MaxValues = CardValues;
size_t SplitTabs(std::string_view line, std::string_view (&parts)[MaxValues]) {
  size_t count = 0, at = 0;
  for (;;) {
    // Tested before the store, so a line with too many tabs never writes past `parts`. The count
    // returned then fits no kind of line, and ParseState refuses it.
    if (count == MaxValues) return MaxValues + 1;
    const size_t tab = line.find('\t', at);
    parts[count++] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
    if (tab == std::string_view::npos) return count;
    at = tab + 1;
  }
}

// The lines of the state, read in place one at a time: a line ends at CR
// LF, LF or CR.
class StateLines {
 public:
  explicit StateLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    // The LF first, then a CR before it: two scans of memchr's speed.
    size_t end = text_.find('\n', at_);
    // Looks for a CR only up to the LF found, so whichever comes first ends the line. In "AB\r\nC"
    // the LF is at 3 and the CR at 2: the line is "AB" and the next starts at 4.
    const size_t cr = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_).find('\r');
    if (cr != std::string_view::npos) end = at_ + cr;
    // Blank lines count too, so the numbers in messages match those of the file.
    ++number_;
    if (end == std::string_view::npos) {
      line = text_.substr(at_);
      at_ = text_.size();
      return true;
    }
    line = text_.substr(at_, end - at_);
    at_ = end + ((text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? 2 : 1);
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int number_ = 0;
};

}  // namespace

// The hash carries its whole state between bytes, so CardHashOn(CardHash(a), b) equals CardHash of
// a followed by b.
uint64_t CardHashOn(uint64_t hash, std::string_view more) {
  for (const char c : more) {
    hash ^= static_cast<unsigned char>(c);
    hash *= FnvPrime;
  }
  return hash;
}

uint64_t CardHash(std::string_view bytes) { return CardHashOn(FnvOffset, bytes); }

uint64_t FileStamp(uint64_t device, uint64_t inode, uint64_t size, int64_t changeSeconds, int64_t changeNanoseconds) {
  const uint64_t words[] = {device, inode, size, static_cast<uint64_t>(changeSeconds),
                            static_cast<uint64_t>(changeNanoseconds)};
  // Hashes the words as they lie in memory, so the stamp depends on the machine's byte order.
  const uint64_t h = CardHash(std::string_view(reinterpret_cast<const char*>(words), sizeof words));
  return h == 0 ? 1 : h;  // 0 is "unknown"
}

// The folder and each card's UID and file name must not be empty, or ParseState will refuse the
// text.
std::string StateText(const SyncState& state) {
  std::string out;
  out.reserve(64 + state.cards.size() * 128);
  out.append(StateHeader).append("\n").append(FolderWord).append("\t");
  AppendEscaped(out, state.folder);
  out.append("\n").append(PrintsWord);
  AppendHex(out, state.directoryPrint);
  AppendHex(out, state.folderPrint);
  out += '\n';
  if (state.directoryModified || state.directoryStamp) {
    out.append(DirectoryWord);
    AppendHex(out, state.directoryModified);
    // A stamp of 0 is left out, not written, because ParseState takes a zero stamp on this line as
    // an error.
    if (state.directoryStamp) AppendHex(out, state.directoryStamp);
    out += '\n';
  }
  for (const SyncedCard& c : state.cards) {
    out.append(CardWord).append("\t");
    AppendEscaped(out, c.uid);
    out += '\t';
    AppendEscaped(out, c.file);
    AppendHex(out, c.hash);
    AppendHex(out, c.stamp);
    for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
      out += '\t';
      AppendEscaped(out, TrimRightView(c.record.Field(f)));
    }
    out += '\n';
  }
  return out;
}

bool ParseState(std::string_view text, const std::string& file, SyncState& state, std::string& error,
                StateCards cards) {
  // Clears what the caller passed in; after a failure `state` may hold the lines read before the
  // bad one.
  state = SyncState{};
  StateLines lines(text);
  auto bad = [&](int line, const std::string& what) {
    error = file + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  std::string_view line;
  if (!lines.Next(line) || line != StateHeader) return bad(1, "not a sync state file (no \"TELOX SYNC 1\")");
  const bool keep = cards == StateCards::Kept;
  // Cards are about one line in 200 bytes of the file.
  constexpr size_t CardLineBytes = 200;
  if (keep) state.cards.reserve(text.size() / CardLineBytes);
  SyncedCard checked;  // a card line checked and not kept
  bool haveFolder = false;
  std::string value;
  std::string_view parts[MaxValues];
  while (lines.Next(line)) {
    if (line.empty()) continue;
    const int number = lines.Number();
    const size_t n = SplitTabs(line, parts);
    // A second FOLDER line fails this test and ends in the last branch as an error.
    if (parts[0] == FolderWord && n == 2 && !haveFolder) {
      if (!Unescape(parts[1], state.folder) || state.folder.empty()) return bad(number, "a bad folder");
      haveFolder = true;
    } else if (parts[0] == PrintsWord && n == 3) {
      if (!ParseHex(parts[1], state.directoryPrint) || !ParseHex(parts[2], state.folderPrint)) {
        return bad(number, "bad fingerprints");
      }
    } else if (parts[0] == DirectoryWord && (n == 2 || n == 3)) {
      if (!ParseHex(parts[1], state.directoryModified) ||
          (n == 3 && (!ParseHex(parts[2], state.directoryStamp) || state.directoryStamp == 0))) {
        return bad(number, "a bad time of the directory");
      }
    } else if (parts[0] == CardWord && n == CardValues) {
      // When cards are only checked, each line overwrites the same scratch card, so both modes run
      // the same tests and give the same messages.
      SyncedCard& c = keep ? state.cards.emplace_back() : checked;
      if (!Unescape(parts[1], c.uid) || c.uid.empty()) return bad(number, "a bad UID");
      if (!Unescape(parts[2], c.file) || c.file.empty()) return bad(number, "a bad file name");
      if (!ParseHex(parts[3], c.hash)) return bad(number, "a bad hash");
      if (!ParseHex(parts[4], c.stamp)) return bad(number, "a bad stamp");
      for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
        // Field 1 is parts[5], after the word, UID, file, hash and stamp. The width is tested
        // after unescaping, so "%82" counts as one byte.
        if (!Unescape(parts[4 + f], value) || value.size() > DirectoryRecord::FieldWidth) {
          return bad(number, "a bad field");
        }
        c.record.SetField(f, value);
      }
    } else {
      return bad(number, "not a line of a sync state file");
    }
  }
  if (!haveFolder) return bad(lines.Number(), "no FOLDER line");
  return true;
}

}  // namespace txport
