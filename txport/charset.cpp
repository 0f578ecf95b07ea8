// CP437, UTF-8 and the closest CP437 character.
#include "txport/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "formats/text.h"
#include "formats/utf8.h"
#include "platform/cp437.h"

namespace txport {
namespace {

std::vector<char32_t> Decode(std::string_view utf8) {
  std::vector<char32_t> out;
  for (size_t at = 0, length = 1; at < utf8.size(); at += length) {
    out.push_back(DecodeUtf8At(utf8, at, length).value_or(U'?'));
  }
  return out;
}

// The Latin-1 letters U+00C0 to U+00FF as a base letter and an accent:
// ` grave, ' acute, ^ circumflex, ~ tilde, : diaeresis, o ring, c cedilla,
// blank none. The base is also the closest letter of one without an accent.
constexpr std::string_view Latin1Base = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view Latin1Accent = "`'^~:o c`'^:`'^: ~`'^~:  `'^:'  `'^~:o c`'^:`'^: ~`'^~:  `'^:' :";

// The closest letters of U+0100 to U+017F (Latin Extended-A).
constexpr const char* LatinExtendedA[128] = {
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};

// Punctuation of word processors and phones, and the closest ASCII.
struct Punctuation {
  char32_t ch;
  const char* ascii;
};
constexpr Punctuation Punctuations[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"}, {0x201B, "'"}, {0x2032, "'"}, {0x201C, "\""},
    {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2033, "\""}, {0x2010, "-"}, {0x2011, "-"},
    {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"}, {0x2212, "-"}, {0x2026, "..."}, {0x00D7, "x"},
    {0x2022, "*"},  {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x2122, "TM"}, {0x20AC, "EUR"},
};

bool IsCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

// The accent sign of a combining mark as Latin1Accent writes it, or 0.
char AccentOf(char32_t mark) {
  switch (mark) {
    case 0x0300: return '`';
    case 0x0301: return '\'';
    case 0x0302: return '^';
    case 0x0303: return '~';
    case 0x0308: return ':';
    case 0x030A: return 'o';
    case 0x0327: return 'c';
    default: return 0;
  }
}

// The Latin-1 letter of a base letter and a combining mark, when there is one.
std::optional<char32_t> Compose(char32_t base, char32_t mark) {
  const char accent = AccentOf(mark);
  if (base >= 0x80 || accent == 0) return std::nullopt;
  for (size_t i = 0; i < Latin1Base.size(); ++i) {
    if (Latin1Base[i] == static_cast<char>(base) && Latin1Accent[i] == accent) {
      return static_cast<char32_t>(0xC0 + i);
    }
  }
  return std::nullopt;
}

// The closest text of a character CP437 lacks, in ASCII.
std::string Closest(char32_t c) {
  if (IsCombiningMark(c)) return "";  // an accent without a letter
  if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) return " ";
  if (c >= 0xC0 && c <= 0xFF) {
    const char base = Latin1Base[c - 0xC0];
    switch (c) {  // the letters without a base letter of their own
      case 0xDE: return "Th";
      case 0xFE: return "th";
      default: return std::string(1, base);
    }
  }
  if (c >= 0x100 && c <= 0x17F) return LatinExtendedA[c - 0x100];
  for (const Punctuation& p : Punctuations) {
    if (p.ch == c) return p.ascii;
  }
  if (c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F) return " ";
  return "?";
}

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

// Characters as a report shows them: control characters (which must never
// reach a terminal raw) and lone accents as U+XXXX.
std::string Printable(const std::vector<char32_t>& chars) {
  std::string s;
  for (char32_t c : chars) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (IsCombiningMark(c) && chars.size() == 1)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      s += code;
    } else {
      AppendUtf8(s, c);
    }
  }
  return s;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437) {
  if (IsPrintableAscii(cp437)) return std::string(cp437);
  return cp437::ToUtf8(cp437);
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t at = 0, length = 1; at < bytes.size(); at += length) {
    length = 1;
    // ASCII, the common case, eight bytes at a time.
    uint64_t word;
    if (at + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        length = sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[at]) < 0x80) continue;
    if (!DecodeUtf8At(bytes, at, length)) return false;
  }
  return true;
}

Cp437Text Utf8ToCp437(std::string_view utf8) {
  Cp437Text out;
  if (IsPrintableAscii(utf8)) {
    out.text = std::string(utf8);
    return out;
  }
  auto note = [&out](const std::vector<char32_t>& from, const std::string& to) {
    const std::string pair =
        Printable(from) + " as " + (to == " " ? "a blank" : to.empty() ? "nothing" : to);
    if (std::find(out.replaced.begin(), out.replaced.end(), pair) == out.replaced.end()) {
      out.replaced.push_back(pair);
    }
  };
  auto next = [&utf8](size_t& at) {
    size_t length = 1;
    const char32_t c = DecodeUtf8At(utf8, at, length).value_or(U'?');
    at += length;
    return c;
  };
  out.text.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    // Printable ASCII stays, unless a combining mark (U+0300 to U+036F, lead
    // byte CC or CD) follows it.
    const bool markNext = at + 1 < utf8.size() && (utf8[at + 1] == '\xCC' || utf8[at + 1] == '\xCD');
    if (const char b = utf8[at]; b >= 0x20 && b < 0x7F && !markNext) {
      // The whole run of such characters at once.
      size_t end = at + 1;
      while (end < utf8.size() && utf8[end] >= 0x20 && utf8[end] < 0x7F &&
             !(end + 1 < utf8.size() && (utf8[end + 1] == '\xCC' || utf8[end + 1] == '\xCD'))) {
        ++end;
      }
      out.text.append(utf8, at, end - at);
      at = end;
      continue;
    }
    const size_t first = at;
    char32_t c = next(at);
    if (c == 0xFEFF) continue;  // a byte-order mark inside a text is no character
    // A letter followed by combining accents: the letter with that accent
    // where Latin-1 has one; other accents are dropped.
    bool dropped = false;
    for (size_t after = at; after < utf8.size(); after = at) {
      const char32_t mark = next(after);
      if (!IsCombiningMark(mark)) break;
      at = after;
      if (std::optional<char32_t> composed = Compose(c, mark))
        c = *composed;
      else
        dropped = true;
    }
    // The characters as written, for the report of a replacement.
    auto written = [&utf8, first, last = at] { return Decode(utf8.substr(first, last - first)); };
    const bool control = c < 0x20 || c == 0x7F;
    if (const std::optional<uint8_t> byte = control ? std::nullopt : cp437::FromUnicode(c)) {
      out.text += static_cast<char>(*byte);
      if (dropped) note(written(), Utf8Of(c));
      continue;
    }
    const std::string closest = Closest(c);
    out.text += closest;
    note(written(), closest);
  }
  return out;
}

bool ToUtf8(std::string_view charset, std::string_view text, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", std::string(charset).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out;
  std::string in(text);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  char buffer[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (ok) utf8 = std::move(out);
  return ok;
}

bool IsUtf8Name(std::string_view charset) {
  const std::string u = Upper(charset);
  return u == "UTF-8" || u == "UTF8";
}

}  // namespace txport
