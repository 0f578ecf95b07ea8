#pragma once
// Items of the program's text files (TELOX.CFG, old directory files).
//
// A text file is read as a sequence of items, whatever its line structure:
//  * the data ends at the first Ctrl-Z (26) or at the end of the bytes;
//  * blanks before an item are skipped;
//  * an item that begins with a double quote runs to the next double quote (it
//    may hold commas and line ends); blanks after the closing quote are skipped,
//    and then one comma or line end, when it follows;
//  * any other item ends at the next comma or line end, and blanks at its end
//    are dropped; the comma or line end is consumed;
//  * a line end is CR LF, LF or CR, and separates items just as a comma does
//    (so an empty line is an empty item);
//  * when nothing but blanks and line ends is left, the data is at its end:
//    reading past it fails (the callers report it as "input past end").
#include <cstdint>
#include <string>
#include <string_view>

enum class ItemResult {
  Ok,
  PastEnd,       // no item left; nothing was consumed
  NotAnInteger,  // an integer was expected; the item was consumed
};

class ItemReader {
 public:
  explicit ItemReader(std::string_view data);

  // The next item as text. On PastEnd `item` is unchanged.
  ItemResult ReadText(std::string& item);

  // The next item as a 16-bit integer: an unquoted item made of an optional
  // sign and decimal digits, from -32768 to 32767; an empty item reads as 0.
  // A quoted item, any other text or a value out of range is NotAnInteger
  // (the item is consumed). On any failure `value` is unchanged.
  ItemResult ReadInteger(int16_t& value);

  // True when no item is left (only blanks and line ends remain).
  bool AtEnd() const;

 private:
  ItemResult ReadItem(std::string& item, bool& quoted);
  bool IsLineEnd(size_t at) const;
  void SkipSeparator();

  std::string data_;
  size_t pos_ = 0;
  size_t contentEnd_ = 0;  // just after the last byte that is not a blank or line end
};

// A text as the writer stores it: enclosed in double quotes. The file cannot
// carry a double quote or a Ctrl-Z inside a text (the reader would end the
// item or the data there and every later item would shift), so a double quote
// is stored as an apostrophe and a Ctrl-Z as a blank.
std::string QuoteText(std::string_view text);
