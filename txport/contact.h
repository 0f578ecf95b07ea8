#pragma once
// A contact as read from a vCard or CSV file, before it becomes a directory
// entry, and the messages about the input.
#include <string>
#include <vector>

namespace txport {

// The fields of one contact, UTF-8.
struct Contact {
  std::string where;                  // "FILE:LINE" of the card or row
  std::string name;
  std::vector<std::string> address;   // the address lines in order
  std::string phone;
  std::string note;
};

// Messages about an input: each "FILE:LINE: text".
using Messages = std::vector<std::string>;

// "FILE:LINE".
std::string Where(const std::string& file, int line);

}  // namespace txport
