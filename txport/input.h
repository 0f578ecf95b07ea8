#pragma once
// The bytes of an input file made ready for the vCard and CSV readers: one
// character set (UTF-8) and no bytes a text file cannot hold.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "txport/contact.h"

namespace txport {

// The longest line an input may have, in bytes.
constexpr size_t MaxLineBytes = 1 << 20;

// The text of an input file as UTF-8: a UTF-8 byte-order mark goes; a UTF-16
// byte-order mark, or `charset` when it is not empty, converts the bytes to
// UTF-8. Then a NUL byte is an error (a line longer than MaxLineBytes is
// left to the reader, which skips what holds it). Answers false with the
// message in `errors` when the input cannot be read.
bool PrepareInput(std::string_view bytes, const std::string& file, const std::string& charset,
                  std::string& text, Messages& errors);

// True when the bytes need converting to UTF-8 before they are read: a UTF-16
// byte-order mark, or a `charset` that is not UTF-8.
bool NeedsConversion(std::string_view head, const std::string& charset);

// The lines of a text: ended by CR LF, LF or CR; the last line needs no end.
struct Line {
  int number;            // counted from 1
  std::string_view text;
  // The line was longer than MaxLineBytes: its bytes are let go (text is
  // empty), and the lines after it are read on.
  bool tooLong = false;
};
std::vector<Line> SplitLines(std::string_view text);

// The place of the first CR or LF in `text` from `from` on; npos when none.
inline size_t FindLineEnd(std::string_view text, size_t from = 0) {
  if (from >= text.size()) return std::string_view::npos;
  const char* start = text.data() + from;
  const auto* lf = static_cast<const char*>(std::memchr(start, '\n', text.size() - from));
  const size_t before = lf ? static_cast<size_t>(lf - start) : text.size() - from;
  if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', before))) return from + (cr - start);
  return lf ? from + before : std::string_view::npos;
}

// The lines of a text one after the other, from memory or from a file read in
// pieces (UTF-8: a byte-order mark at its start goes), so that a large file
// is never held whole, nor a line longer than MaxLineBytes (it comes as a
// Line marked tooLong). A NUL byte or a read error ends the lines with a
// message (Error).
class LineReader {
 public:
  explicit LineReader(std::string_view text, std::string file = std::string());
  // Reads the open file `fd` (not closed here); `file` names it in messages.
  LineReader(int fd, std::string file);

  // The next line; its text stays valid until the next call. False at the
  // end or on an error.
  bool Next(Line& line);
  // The first bytes of the input not yet read (at least what one piece holds,
  // or all of a short input), for a guess at its format.
  std::string_view Head();
  const std::string& Error() const { return error_; }

 private:
  bool Fill();  // reads another piece; false at the end of the file
  void FindNul(size_t from);  // sets nul_ from the held bytes from `from` on

  std::string_view data_;  // what is held: the text, or the buffer
  size_t at_ = 0;          // the first byte not yet read in data_
  // The first NUL byte in data_ (never before at_), npos while none is held:
  // looked for once per piece, not once per line.
  size_t nul_ = std::string_view::npos;
  std::string buffer_;
  int fd_ = -1;
  bool eof_ = true;
  std::string file_;
  int number_ = 0;
  std::string error_;
};

// The lines of a field's text (a multi-line value), without their ends.
std::vector<std::string> TextLines(std::string_view text);

// The parts that are not empty once trimmed, trimmed and joined by `separator`.
std::string JoinNonEmpty(const std::vector<std::string>& parts, const std::string& separator);

}  // namespace txport
