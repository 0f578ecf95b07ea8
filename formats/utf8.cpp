// UTF-8 encoding and decoding.
#include "formats/utf8.h"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<char32_t> DecodeUtf8At(std::string_view s, size_t at, size_t& length) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char lead = b(0);
  char32_t c;
  char32_t least;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > s.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b(i) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

namespace {
// Characters a terminal draws as nothing, or that change the order or the
// lines of the text around them.
bool Invisible(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range ranges[] = {
      {0x00AD, 0x00AD},    // soft hyphen
      {0x061C, 0x061C},    // Arabic letter mark
      {0x180E, 0x180E},    // Mongolian vowel separator
      {0x200B, 0x200F},    // zero-width space, non-joiner, joiner; LRM, RLM
      {0x2028, 0x202E},    // line and paragraph separators; LRE, RLE, PDF, LRO, RLO
      {0x2060, 0x206F},    // word joiner, invisible operators; LRI, RLI, FSI, PDI; deprecated formats
      {0xFEFF, 0xFEFF},    // zero-width no-break space (byte-order mark)
      {0xFFF9, 0xFFFB},    // interlinear annotation
      {0xE0000, 0xE007F},  // tags
  };
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}
}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  for (size_t at = 0, length = 1; at < text.size(); at += length) {
    const std::optional<char32_t> c = DecodeUtf8At(text, at, length);
    if (!c) length = 1;
    if (!c || *c < 0x20 || (*c >= 0x7F && *c < 0xA0) || Invisible(*c)) out += '?';
    else out.append(text, at, length);
  }
  return out;
}
