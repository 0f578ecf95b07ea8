#pragma once
// A text of exactly one record field's width (32 bytes), held in place: the
// fields of a directory record and the sort keys. A table of them costs no
// allocation per element.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/text.h"

class FieldText {
 public:
  static constexpr int Width = 32;
  // A blank field (a copy of the blank bytes, which compiles to a few moves
  // where a fill would call memset for each field of each record).
  FieldText() : bytes_(BlankBytes()) {}
  FieldText(std::string_view s) { *this = s; }  // NOLINT: texts convert
  // Stores the text padded with blanks or cut to the width; its bytes are kept
  // as they are (zero bytes too).
  FieldText& operator=(std::string_view s) {
    CopyPadded(bytes_.data(), s, Width);
    return *this;
  }
  std::string_view View() const { return {bytes_.data(), bytes_.size()}; }
  operator std::string_view() const { return View(); }  // NOLINT: fields read as texts
  operator std::string() const { return std::string(View()); }  // NOLINT
  bool operator==(const FieldText&) const = default;
  friend bool operator==(const FieldText& a, std::string_view b) { return a.View() == b; }
  char operator[](size_t i) const { return bytes_[i]; }
  const char* data() const { return bytes_.data(); }
  char* data() { return bytes_.data(); }
  static constexpr size_t size() { return Width; }

 private:
  static constexpr std::array<char, Width> BlankBytes() {
    std::array<char, Width> blank{};
    for (char& c : blank) c = ' ';
    return blank;
  }
  std::array<char, Width> bytes_;
};
