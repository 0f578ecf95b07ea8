#pragma once
// The lines of the call log, TELOX.LOG: a text file of CR LF lines, only ever
// appended to.
//
//   5 header lines    "=" x 80, 35 blanks + "TELOX LOG", "=" x 80,
//                     "DATE       TIME     LENGTH    CALLED", "-" x 80
//   entry line        mm-dd-yyyy hh:mm:ss hh:mm:ss  NAME   NUMBER
//                     (start date, start time, length, two blanks, the name,
//                     three blanks, the number after prefix expansion)
//   note line         five blanks + the note text, after its entry line
//
// Reading: the first five lines are the header; after them a line whose first
// ten characters give a date is an entry, a line that begins with blanks is a
// note of the entry above it.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace calllog {
constexpr int HeaderLineCount = 5;

// The five header lines, without line ends.
const std::array<std::string, HeaderLineCount>& HeaderLines();

// The entry line of a logged call, without its line end.
std::string EntryLine(std::string_view startDate, std::string_view startTime, std::string_view length,
                      std::string_view name, std::string_view phone);
// The line of one note, without its line end.
std::string NoteLine(std::string_view note);

// What a line after the header is.
enum class LineKind { Entry, Note, Other };
LineKind KindOf(std::string_view line);

// The fields of an entry line. `length` is the call's hh:mm:ss.
struct Entry {
  std::string date;    // mm-dd-yyyy
  std::string time;    // hh:mm:ss
  std::string length;  // hh:mm:ss
  std::string name;
  std::string phone;
};
// Splits an entry line at its columns: the date, the time and the length must
// have their digits and separators, the name begins at column 31 and ends at
// the first three blanks after it (the number follows them). False for a line
// that does not have that form.
bool ParseEntry(std::string_view line, Entry& entry);
// Seconds of an hh:mm:ss text (the hours may have more digits); -1 when the
// text has not that form or the minutes or seconds are above 59.
long SecondsOf(std::string_view hhmmss);
// The note text of a note line: the line without its first five blanks (or
// without all its leading blanks when it has fewer) and trailing blanks.
std::string NoteText(std::string_view line);

// The longest line a reader keeps: a longer line keeps its first bytes and
// the rest of it is passed over, so a log of any size (even one without line
// ends) costs a block and a line of memory.
constexpr size_t MaxLineBytes = 4096;

// The lines of a log read block by block: CR LF, LF or CR end a line (also a
// CR at the end of one block and its LF at the start of the next), a Ctrl-Z
// ends the text, and the last line needs no end. Give it a block with Feed,
// take lines with Next until it answers false, then feed the next block; an
// empty block is the end of the file.
class LineSplitter {
 public:
  explicit LineSplitter(size_t maxLine = MaxLineBytes) : maxLine_(maxLine) {}
  // The next block of the file; it must stay unchanged while Next takes lines
  // from it.
  void Feed(std::string_view block);
  // The next whole line, without its end (valid until the next call): false
  // when the block is used up (or the text has ended).
  bool Next(std::string_view& line);
  // True once the text has ended (the empty block, or a Ctrl-Z).
  bool Ended() const { return ended_; }
  // True when the last line Next gave was cut to the longest line kept.
  bool LastCut() const { return lastCut_; }

 private:
  // Keeps bytes of the unfinished line, up to the longest line.
  void Keep(std::string_view part);

  size_t maxLine_;
  std::string_view block_;
  size_t at_ = 0;
  size_t textEnd_ = 0;        // the block's first Ctrl-Z, or its size
  std::string carry_;         // the start of a line that began in an earlier block
  std::string given_;         // such a line once it is whole, as Next gave it
  bool carrying_ = false;     // a line is unfinished at the end of the last block
  bool cut_ = false;          // the unfinished line is longer than the longest kept
  bool lastCut_ = false;
  bool skipLineFeed_ = false;  // the last block ended with a CR
  bool ended_ = false;
  bool endFed_ = false;
};

// True when a range date as typed (mmddyyyy) is empty or plausible: eight
// digits, month 01 to 12, day 01 to 31 (to 29 in February), year 1990 to 9000.
bool ValidDate(std::string_view date);
// The date key: "-" characters removed (of two in a row only the first goes),
// then mmddyyyy rearranged to yyyymmdd, so that keys compare in date order.
std::string DateKey(std::string_view date);
// The same without allocating, for a text of up to 16 characters (a longer one
// is taken by its first 16), into the caller's buffer: for the keys of many
// lines in turn.
using KeyBuffer = std::array<char, 16>;
std::string_view DateKeyOf(std::string_view date, KeyBuffer& buffer);
}  // namespace calllog
