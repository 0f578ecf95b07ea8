// Netstring framing and the little JSON the softphone's control connection
// needs: reading the top-level fields of an event and writing a command.
#include "platform/linux/softphone_protocol.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "formats/utf8.h"

namespace {
// Bytes from the connection collect in a buffer until they form whole netstring frames, and each
// frame's text then goes through a one-pass JSON reader that fills an event. The reader moves a
// single position forward through a borrowed text and stops at the first mistake. Framing and JSON
// fail separately: a bad frame ends the stream for good, while a bad JSON text costs only that
// message. The other direction keeps no state, quoting the texts into a command that is then
// framed by its byte count.
constexpr int kMaxDepth = 32;  // nesting a message may have before it counts as bad
// Six digits can hold MaxMessage (65536), and the largest such number, 999999, cannot overflow the
// length sum.
constexpr std::size_t kMaxLengthDigits = 6;

// A reader of one JSON text, by hand: it takes what the events hold and
// refuses anything else.
class Json {
 public:
  // The view is not copied, so the text must outlive the reader.
  explicit Json(std::string_view text) : s_(text) {}

  // Reads the top-level object: its string fields into `strings`, its
  // true/false fields into `flags`; false for bad JSON.
  bool ReadObject(std::map<std::string, std::string>& strings, std::map<std::string, bool>& flags) {
    // After a false return the maps may hold the fields read before the mistake, so the caller
    // must drop them. A key repeated with the same kind of value keeps the last one.
    Blanks();
    if (!Take('{')) return false;
    Blanks();
    if (Take('}')) return End();
    for (;;) {
      std::string key;
      Blanks();
      if (!String(key)) return false;
      Blanks();
      if (!Take(':')) return false;
      Blanks();
      if (Peek() == '"') {
        std::string value;
        if (!String(value)) return false;
        strings[key] = std::move(value);
      } else if (Word("true")) {
        flags[key] = true;
      } else if (Word("false")) {
        flags[key] = false;
      } else if (!SkipValue(0)) {
        return false;
      }
      Blanks();
      if (Take('}')) return End();
      if (!Take(',')) return false;
    }
  }

 private:
  char Peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  bool Take(char c) {
    // Peek gives a zero byte at the end of the text, so the position check tells the end from a
    // real zero byte.
    if (Peek() != c || at_ >= s_.size()) return false;
    ++at_;
    return true;
  }
  bool Word(std::string_view w) {
    // Only the prefix is compared: "trueX" passes here and then fails in the caller, which finds X
    // where a comma or closing bracket must be.
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  bool End() {
    // Only blanks may follow the closing brace, so a second value after the object makes the whole
    // text bad.
    Blanks();
    return at_ == s_.size();
  }

  std::optional<uint32_t> Hex4() {
    if (at_ + 4 > s_.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      // Each digit shifts the earlier ones up four bits: "00e9" ends as 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return v;
  }

  // A JSON string, its escapes decoded (a lone surrogate becomes U+FFFD).
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      // JSON allows control characters in a string only as escapes. The cast keeps UTF-8 bytes
      // above 0x7F from counting as negative and being refused.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::optional<uint32_t> cp = Hex4();
          if (!cp) return false;
          if (*cp >= 0xD800 && *cp < 0xDC00 && s_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const std::optional<uint32_t> low = Hex4();
            if (!low) return false;
            // A surrogate pair joins into one character: D83D and DE00 give 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600. When the second escape is not a low surrogate, both together
            // become one U+FFFD.
            if (*low >= 0xDC00 && *low < 0xE000) cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
            else cp = 0xFFFD;
          } else if (*cp >= 0xD800 && *cp < 0xE000) {
            cp = 0xFFFD;
          }
          AppendUtf8(out, static_cast<char32_t>(*cp));
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // Any value (an object, an array, a number, null), passed over.
  bool SkipValue(int depth) {
    // The depth bounds the recursion, so a deeply nested message fails instead of using up the
    // stack.
    if (depth > kMaxDepth) return false;
    Blanks();
    const char c = Peek();
    if (c == '"') {
      std::string ignored;
      return String(ignored);
    }
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      Blanks();
      if (Take(close)) return true;
      for (;;) {
        if (c == '{') {
          std::string key;
          Blanks();
          if (!String(key)) return false;
          Blanks();
          if (!Take(':')) return false;
        }
        if (!SkipValue(depth + 1)) return false;
        Blanks();
        if (Take(close)) return true;
        if (!Take(',')) return false;
      }
    }
    if (Word("true") || Word("false") || Word("null")) return true;
    // Digits, signs, points and exponents are taken in any order, since the value is dropped. At
    // least one must be there, so a missing value, as in {"a":,}, is refused.
    const std::size_t start = at_;
    while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-' ||
                               s_[at_] == '+' || s_[at_] == '.' || s_[at_] == 'e' || s_[at_] == 'E'))
      ++at_;
    return at_ > start;
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

// The text as a JSON string, quotes included.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
}  // namespace

std::string Netstring(std::string_view message) {
  // The length counts bytes, not characters: "abc" becomes "3:abc,".
  return std::to_string(message.size()) + ":" + std::string(message) + ",";
}

std::vector<std::string> NetstringReader::Add(std::string_view bytes) {
  std::vector<std::string> messages;
  if (broken_) return messages;
  buffer_ += bytes;
  // Marks the start of the first frame not yet handed out. With "5:hello,3:ab" the first pass
  // yields "hello" and moves it to 8; the second needs 14 bytes, has 12, and leaves "3:ab" for the
  // next call.
  std::size_t at = 0;
  for (;;) {
    const std::size_t colon = buffer_.find(':', at);
    const std::size_t digits = (colon == std::string::npos ? buffer_.size() : colon) - at;
    if (colon == std::string::npos) {
      // Without a colon, up to six bytes may be a length cut off in transit; more can never become
      // a valid one.
      if (digits > kMaxLengthDigits) broken_ = true;
      break;
    }
    std::size_t length = 0;
    bool number = digits > 0 && digits <= kMaxLengthDigits;
    for (std::size_t i = at; number && i < colon; ++i) {
      if (buffer_[i] < '0' || buffer_[i] > '9') number = false;
      else length = length * 10 + static_cast<std::size_t>(buffer_[i] - '0');
    }
    if (!number || length > MaxMessage) {
      broken_ = true;
      break;
    }
    if (buffer_.size() < colon + 1 + length + 1) break;  // the rest is still coming
    if (buffer_[colon + 1 + length] != ',') {
      broken_ = true;
      break;
    }
    messages.push_back(buffer_.substr(colon + 1, length));
    at = colon + 1 + length + 1;
  }
  // Messages completed before the bad frame are still returned by this call.
  if (broken_) buffer_.clear();
  else buffer_.erase(0, at);
  return messages;
}

SoftphoneEvent ReadSoftphoneEvent(std::string_view json) {
  std::map<std::string, std::string> strings;
  std::map<std::string, bool> flags;
  SoftphoneEvent e;
  if (!Json(json).ReadObject(strings, flags)) return e;
  // Indexing a missing key gives false or an empty text, so absent fields equal the defaults. A
  // message with both marks true counts as an event.
  e.isEvent = flags["event"];
  e.isResponse = !e.isEvent && flags["response"];
  e.ok = flags["ok"];
  e.token = strings["token"];
  e.data = strings["data"];
  e.type = strings["type"];
  e.direction = strings["direction"];
  e.peerUri = strings["peeruri"];
  e.peerDisplayName = strings["peerdisplayname"];
  e.param = strings["param"];
  return e;
}

std::string SoftphoneCommand(std::string_view name, std::string_view params, std::string_view token) {
  return "{\"command\":" + Quoted(name) + ",\"params\":" + Quoted(params) + ",\"token\":" + Quoted(token) + "}";
}
