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

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return TrimRightView(s);
}

// A text of one line: line ends and the lines' own blanks around them become
// `separator`.
std::string OneLine(const std::string& text, const std::string& separator) {
  if (FindLineEnd(text) == std::string::npos) return text;
  return JoinNonEmpty(TextLines(text), separator);
}

// The number to store: the stored form of our own cards while the card's
// number is still what it expands to.
std::string PhoneToStore(const Contact& contact, const PrefixTexts& prefixes) {
  if (!contact.storedPhone) return contact.phone;
  // The number as one line, compared without copies where it is one already.
  std::string joined;
  std::string_view phone = contact.phone;
  if (FindLineEnd(phone) != std::string_view::npos) phone = joined = OneLine(contact.phone, " ");
  if (contact.writtenPhone) return TrimView(*contact.writtenPhone) == TrimView(phone) ? *contact.storedPhone : contact.phone;
  std::string expanded = Utf8ToCp437(*contact.storedPhone).text;
  ApplyPrefix(prefixes, expanded);
  const std::string utf8 = Cp437ToUtf8(expanded);
  return TrimView(utf8) == TrimView(phone) ? *contact.storedPhone : contact.phone;
}

}  // namespace

NewEntry EntryOf(Contact contact, const PrefixTexts& prefixes) {
  NewEntry e;
  e.where = std::move(contact.where);
  const std::vector<std::string> address = ThreeLines(std::move(contact.address));
  if (contact.storedPhone) contact.phone = PhoneToStore(contact, prefixes);
  const std::string& phone = contact.phone;
  const std::string* texts[] = {&contact.name, &address[0], &address[1], &address[2], &phone, &contact.note};
  std::string joined, cp437;
  for (int f = 0; f < DirectoryRecord::FieldCount; ++f) {
    // One line: line ends (and the blanks around them) become a blank, in the
    // note " / ".
    std::string_view text = *texts[f];
    if (FindLineEnd(text) != std::string_view::npos) {
      joined = OneLine(*texts[f], f == DirectoryRecord::FieldCount - 1 ? " / " : " ");
      text = joined;
    }
    if (f == 0) text = TrimView(text);
    // Printable ASCII is the same in CP437; anything else goes through the
    // conversion, which reports what it replaced.
    if (!IsPrintableAscii(text)) {
      Cp437Text t = Utf8ToCp437(text);
      for (const std::string& r : t.replaced) {
        if (std::find(e.changes.begin(), e.changes.end(), r) == e.changes.end()) e.changes.push_back(r);
      }
      cp437 = std::move(t.text);
      text = cp437;
    }
    text = TrimRightView(text);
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
