#pragma once
// A contact as read from a vCard or CSV file, before it becomes a directory
// entry, and the messages about the input.
#include <optional>
#include <string>
#include <vector>

namespace txport {

// The fields of one contact, UTF-8.
struct Contact {
  std::string where;                  // "FILE:LINE" of the card or row
  std::string name;
  std::vector<std::string> address;   // the address lines in order
  std::string phone;                  // the preferred (dialable) number
  // The number as a directory stores it (X-TELOX-PHONE of our own cards):
  // it replaces `phone` while it still expands to `phone`.
  std::optional<std::string> storedPhone;
  // The TEL that card was written with (X-TELOX-PHONE's X-TEL parameter):
  // while the TEL is still that, the stored number stays, whatever the
  // prefixes of the machine that reads it.
  std::optional<std::string> writtenPhone;
  std::string note;
  std::string uid;                    // the card's UID, when it has one
  int place = 0;                      // X-TELOX-RECORD: the entry's place when exported, 0 none
  // What the card or row holds that no field keeps: "EMAIL ann@example.org",
  // "TEL (cell) +1 555 0100", "Birthday 1970-01-01", each once; the import
  // reports them.
  std::vector<std::string> notKept;
  // The card's own content lines (unfolded) of the properties that the
  // entry's card does not write itself (EMAIL, ORG, other TEL, X- ...): a
  // writer that replaces the card can keep them.
  std::vector<std::string> otherLines;
};

// Messages about an input: each "FILE:LINE: text".
using Messages = std::vector<std::string>;

// "FILE:LINE".
std::string Where(const std::string& file, int line);

}  // namespace txport
