#pragma once
// The bytes of an input file made ready for the vCard and CSV readers: one
// character set (UTF-8) and no bytes a text file cannot hold.
#include <string>
#include <string_view>
#include <vector>

#include "txport/contact.h"

namespace txport {

// The longest line an input may have, in bytes.
constexpr size_t MaxLineBytes = 1 << 20;

// The text of an input file as UTF-8: a UTF-8 byte-order mark goes; a UTF-16
// byte-order mark, or `charset` when it is not empty, converts the bytes to
// UTF-8. Then a NUL byte or a line longer than MaxLineBytes is an error.
// Answers false with the message in `errors` when the input cannot be read.
bool PrepareInput(std::string_view bytes, const std::string& file, const std::string& charset,
                  std::string& text, Messages& errors);

// The lines of a text: ended by CR LF, LF or CR; the last line needs no end.
struct Line {
  int number;            // counted from 1
  std::string_view text;
};
std::vector<Line> SplitLines(std::string_view text);

// The lines of a field's text (a multi-line value), without their ends.
std::vector<std::string> TextLines(std::string_view text);

// The parts that are not empty once trimmed, trimmed and joined by `separator`.
std::string JoinNonEmpty(const std::vector<std::string>& parts, const std::string& separator);

}  // namespace txport
