// The sync state file.
#include "txport/sync_state.h"

#include <charconv>

#include "formats/text.h"
#include "txport/input.h"

namespace txport {
namespace {

const char* const StateHeader = "TELOX SYNC 1";
const char* const FolderWord = "FOLDER";
const char* const CardWord = "CARD";
const char* const PrintsWord = "PRINTS";
const char* const DirectoryWord = "DIRECTORY";
constexpr size_t CardValues = 5 + DirectoryRecord::FieldCount;  // the word, UID, file, hash, stamp, the fields
constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;
const char* const HexDigits = "0123456789ABCDEF";

bool Escaped(unsigned char c) { return c < ' ' || c == '%' || c >= 127; }

void AppendEscaped(std::string& out, std::string_view s) {
  for (const char ch : s) {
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
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

void AppendHex(std::string& out, uint64_t v) {
  out += '\t';
  for (int i = 15; i >= 0; --i) out += HexDigits[(v >> (i * 4)) & 15];
}

bool ParseHex(std::string_view h, uint64_t& v) {
  const auto r = std::from_chars(h.data(), h.data() + h.size(), v, 16);
  return h.size() == 16 && r.ec == std::errc() && r.ptr == h.data() + h.size();
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    parts.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return parts;
    at = tab + 1;
  }
}

}  // namespace

uint64_t CardHash(std::string_view bytes) {
  uint64_t h = FnvOffset;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= FnvPrime;
  }
  return h;
}

uint64_t FileStamp(uint64_t device, uint64_t inode, uint64_t size, int64_t changeSeconds, int64_t changeNanoseconds) {
  const uint64_t words[] = {device, inode, size, static_cast<uint64_t>(changeSeconds),
                            static_cast<uint64_t>(changeNanoseconds)};
  const uint64_t h = CardHash(std::string_view(reinterpret_cast<const char*>(words), sizeof words));
  return h == 0 ? 1 : h;  // 0 is "unknown"
}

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

bool ParseState(std::string_view text, const std::string& file, SyncState& state, std::string& error) {
  state = SyncState{};
  const std::vector<Line> lines = SplitLines(text);
  auto bad = [&](int line, const std::string& what) {
    error = file + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  if (lines.empty() || lines[0].text != StateHeader) return bad(1, "not a sync state file (no \"TELOX SYNC 1\")");
  bool haveFolder = false;
  std::string value;
  for (size_t i = 1; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.text.empty()) continue;
    const std::vector<std::string_view> parts = SplitTabs(l.text);
    if (parts[0] == FolderWord && parts.size() == 2 && !haveFolder) {
      if (!Unescape(parts[1], state.folder) || state.folder.empty()) return bad(l.number, "a bad folder");
      haveFolder = true;
    } else if (parts[0] == PrintsWord && parts.size() == 3) {
      if (!ParseHex(parts[1], state.directoryPrint) || !ParseHex(parts[2], state.folderPrint)) {
        return bad(l.number, "bad fingerprints");
      }
    } else if (parts[0] == DirectoryWord && (parts.size() == 2 || parts.size() == 3)) {
      if (!ParseHex(parts[1], state.directoryModified) ||
          (parts.size() == 3 && (!ParseHex(parts[2], state.directoryStamp) || state.directoryStamp == 0))) {
        return bad(l.number, "a bad time of the directory");
      }
    } else if (parts[0] == CardWord && parts.size() == CardValues) {
      SyncedCard c;
      if (!Unescape(parts[1], c.uid) || c.uid.empty()) return bad(l.number, "a bad UID");
      if (!Unescape(parts[2], c.file) || c.file.empty()) return bad(l.number, "a bad file name");
      if (!ParseHex(parts[3], c.hash)) return bad(l.number, "a bad hash");
      if (!ParseHex(parts[4], c.stamp)) return bad(l.number, "a bad stamp");
      for (int f = 1; f <= DirectoryRecord::FieldCount; ++f) {
        if (!Unescape(parts[4 + f], value) || value.size() > DirectoryRecord::FieldWidth) {
          return bad(l.number, "a bad field");
        }
        c.record.SetField(f, value);
      }
      state.cards.push_back(std::move(c));
    } else {
      return bad(l.number, "not a line of a sync state file");
    }
  }
  if (!haveFolder) return bad(static_cast<int>(lines.size()), "no FOLDER line");
  return true;
}

}  // namespace txport
