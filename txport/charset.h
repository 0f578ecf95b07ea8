#pragma once
// Texts between the PC character set of the directory (CP437) and UTF-8, the
// character set of vCard and CSV files, and other character sets on input.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "formats/utf8.h"

namespace txport {

// True when the text is printable ASCII only, which is the same in CP437 and
// UTF-8.
inline bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A CP437 text as UTF-8: every byte as its CP437 glyph (byte 0 as a blank, the
// bytes 1 to 31 and 127 as their pictures), so no control character results.
std::string Cp437ToUtf8(std::string_view cp437);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The result of storing a UTF-8 text in CP437.
struct Cp437Text {
  std::string text;                    // CP437 bytes
  std::vector<std::string> replaced;   // "ő as o", "U+0009 as a blank": each character once
};
// A UTF-8 text (which must be valid) in CP437: a character CP437 has stays
// itself (é stays é); a letter with an accent CP437 lacks loses its accent (ő
// becomes o), also when the accent comes as a combining mark; curly quotes
// become " and ', dashes -, and control characters a blank; any other
// character becomes "?". Every character so replaced is listed once.
Cp437Text Utf8ToCp437(std::string_view utf8);

// Converts text in a character set that iconv knows (ISO-8859-1,
// WINDOWS-1252, UTF-16 ...) to UTF-8. False when the set is unknown or the
// text is not valid in it.
bool ToUtf8(std::string_view charset, std::string_view text, std::string& utf8);

// A message as it may go to a terminal (formats/utf8.h).
using ::TerminalSafe;

// True when a character-set name means UTF-8 (UTF-8, utf8, in either case).
bool IsUtf8Name(std::string_view charset);

}  // namespace txport
