// The item reader and writer of the program's text files.
#include "formats/items.h"

#include "formats/text.h"

namespace {
// Splits text into items and quotes texts for writing. ReadItem does the splitting and advances
// the position past the item and one separator; ReadText and ReadInteger call it with a local
// string and store into the caller's variable only on success. The position only moves forward, so
// callers must ask for items in stored order.
constexpr char CtrlZ = 26;
}  // namespace

// The reader holds its own copy, so the caller's bytes need not outlive it. Without a Ctrl-Z, find
// gives npos and substr keeps everything.
ItemReader::ItemReader(std::string_view data) : data_(data.substr(0, data.find(CtrlZ))) {
  // Only the end mark moves back; data_ keeps its tail. In "a,," one empty item follows a, but in
  // "a," none does.
  contentEnd_ = data_.size();
  while (contentEnd_ > 0 && (data_[contentEnd_ - 1] == ' ' || IsLineEnd(contentEnd_ - 1))) --contentEnd_;
}

bool ItemReader::IsLineEnd(size_t at) const {
  return at < data_.size() && (data_[at] == '\r' || data_[at] == '\n');
}

bool ItemReader::AtEnd() const { return pos_ >= contentEnd_; }

// Consumes one comma or one line end (CR LF counts as one) at the position.
void ItemReader::SkipSeparator() {
  if (pos_ >= data_.size()) return;
  if (data_[pos_] == ',' || data_[pos_] == '\n') {
    ++pos_;
  } else if (data_[pos_] == '\r') {
    ++pos_;
    // Left behind, the LF of a CR LF pair would read as an extra empty item.
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  }
}

ItemResult ItemReader::ReadItem(std::string& item, bool& quoted) {
  if (AtEnd()) return ItemResult::PastEnd;
  while (data_[pos_] == ' ') ++pos_;  // AtEnd() saw something other than blanks
  quoted = data_[pos_] == '"';
  if (quoted) {
    const size_t start = pos_ + 1;
    size_t close = data_.find('"', start);
    // A missing closing quote makes the item run to the end of the data, so the next read answers
    // PastEnd.
    if (close == std::string::npos) close = data_.size();
    item = data_.substr(start, close - start);
    pos_ = close < data_.size() ? close + 1 : close;
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
  } else {
    const size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEnd(pos_)) ++pos_;
    item = TrimRight(std::string_view(data_).substr(start, pos_ - start));
  }
  // If other text follows a closing quote, nothing is consumed here and that text begins the next
  // item.
  SkipSeparator();
  return ItemResult::Ok;
}

ItemResult ItemReader::ReadText(std::string& item) {
  bool quoted = false;
  std::string read;
  const ItemResult result = ReadItem(read, quoted);
  if (result == ItemResult::Ok) item = std::move(read);
  return result;
}

ItemResult ItemReader::ReadInteger(int16_t& value) {
  bool quoted = false;
  std::string read;
  const ItemResult result = ReadItem(read, quoted);
  if (result != ItemResult::Ok) return result;
  if (quoted) return ItemResult::NotAnInteger;
  size_t i = 0;
  const bool negative = !read.empty() && read[0] == '-';
  if (!read.empty() && (read[0] == '-' || read[0] == '+')) i = 1;
  if (i == read.size() && i > 0) return ItemResult::NotAnInteger;  // a sign alone
  int32_t magnitude = 0;
  for (; i < read.size(); ++i) {
    if (read[i] < '0' || read[i] > '9') return ItemResult::NotAnInteger;
    magnitude = magnitude * 10 + (read[i] - '0');
    // Checking after each digit keeps magnitude far below the int32_t limit however long the item
    // is. 32768 passes here because -32768 is valid; the test after the loop refuses it without
    // the minus.
    if (magnitude > 32768) return ItemResult::NotAnInteger;
  }
  const int32_t number = negative ? -magnitude : magnitude;
  if (number > 32767) return ItemResult::NotAnInteger;
  value = static_cast<int16_t>(number);
  return ItemResult::Ok;
}

std::string QuoteText(std::string_view text) {
  // An empty text still yields two quotes, which count as content, so empty texts at the end of a
  // file are read back as items.
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') c = '\'';
    if (c == CtrlZ) c = ' ';
    out += c;
  }
  out += '"';
  return out;
}
