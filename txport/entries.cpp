// Contacts made directory entries.
#include "txport/entries.h"

#include <algorithm>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/input.h"

namespace txport {
namespace {

constexpr size_t AddressLines = 3;
constexpr size_t Width = DirectoryRecord::FieldWidth;
const char* const FieldNames[] = {"Name", "Address1", "Address2", "Address3", "Phone", "Note"};

// The address lines fitted into three.
std::vector<std::string> ThreeLines(std::vector<std::string> lines) {
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (lines.size() > AddressLines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return Trim(l).empty(); }),
                lines.end());
  }
  if (lines.size() > AddressLines) {
    std::vector<std::string> rest(lines.begin() + AddressLines - 1, lines.end());
    lines.resize(AddressLines - 1);
    lines.push_back(JoinNonEmpty(rest, ", "));
  }
  lines.resize(AddressLines);
  return lines;
}

// A text of one line: line ends and the lines' own blanks around them become
// `separator`.
std::string OneLine(const std::string& text, const std::string& separator) {
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  return JoinNonEmpty(TextLines(text), separator);
}

// The number to store: the stored form of our own cards while the card's
// number is still what it expands to.
std::string PhoneToStore(const Contact& contact, const PrefixTexts& prefixes) {
  if (!contact.storedPhone) return contact.phone;
  std::string expanded = Utf8ToCp437(*contact.storedPhone).text;
  ApplyPrefix(prefixes, expanded);
  return Trim(Cp437ToUtf8(expanded)) == Trim(OneLine(contact.phone, " ")) ? *contact.storedPhone : contact.phone;
}

}  // namespace

NewEntry EntryOf(const Contact& contact, const PrefixTexts& prefixes) {
  NewEntry e;
  e.where = contact.where;
  const std::vector<std::string> address = ThreeLines(contact.address);
  const std::string texts[] = {Trim(OneLine(contact.name, " ")), OneLine(address[0], " "),
                               OneLine(address[1], " "),         OneLine(address[2], " "),
                               OneLine(PhoneToStore(contact, prefixes), " "), OneLine(contact.note, " / ")};
  for (int f = 0; f < DirectoryRecord::FieldCount; ++f) {
    Cp437Text t = Utf8ToCp437(texts[f]);
    for (const std::string& r : t.replaced) {
      if (std::find(e.changes.begin(), e.changes.end(), r) == e.changes.end()) e.changes.push_back(r);
    }
    const std::string text = TrimRight(t.text);
    if (text.size() > Width) {
      e.changes.push_back(std::string(FieldNames[f]) + " cut to 32 characters");
      e.cut = true;
    }
    e.record.SetField(f + 1, text);
  }
  if (!contact.notKept.empty()) {
    std::string item = "not kept: ";
    for (size_t i = 0; i < contact.notKept.size(); ++i) item += (i ? "; " : "") + contact.notKept[i];
    e.changes.push_back(std::move(item));
  }
  return e;
}

std::string ChangeReport(const NewEntry& entry) {
  std::string line = entry.where + ": \"" + Cp437ToUtf8(TrimRight(entry.record.Name)) + "\": ";
  for (size_t i = 0; i < entry.changes.size(); ++i) line += (i ? "; " : "") + entry.changes[i];
  return line;
}

}  // namespace txport
