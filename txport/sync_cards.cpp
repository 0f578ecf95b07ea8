// The cards of a sync's folder.
#include "txport/sync_cards.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "formats/text.h"
#include "txport/charset.h"
#include "txport/entries.h"
#include "txport/input.h"
#include "txport/sync_state.h"
#include "txport/uid.h"
#include "txport/vcard.h"

namespace txport {
namespace {

// The one contact of a card file; false with the reason when the file does
// not hold exactly one readable card.
bool OneContact(std::string_view bytes, const std::string& file, Contact& contact, std::string& problem) {
  std::string text;
  Messages errors;
  std::vector<Contact> contacts;
  // Parsing runs only when PrepareInput succeeds. A message from either step rejects the file,
  // even if a contact was read, and just the first message becomes the reason.
  if (PrepareInput(bytes, file, "", text, errors)) ReadVcards(text, file, {}, contacts, errors);
  if (!errors.empty()) {
    problem = errors.front();
    return false;
  }
  if (contacts.size() != 1) {
    problem = file + ": " + (contacts.empty() ? "no card in the file" : "more than one card in the file");
    return false;
  }
  contact = std::move(contacts.front());
  return true;
}

// The logical lines (folds undone) of a card.
std::vector<std::string> LogicalLines(std::string_view card) {
  std::vector<std::string> lines;
  for (const Line& l : SplitLines(card)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
    if (folded && !lines.empty()) lines.back().append(l.text.substr(1));
    else if (!folded) lines.emplace_back(l.text);
  }
  return lines;
}

// The name of a content line, without its group ("item1.TEL;TYPE=cell:1"
// is TEL).
std::string_view NameOf(std::string_view line) {
  std::string_view name = line.substr(0, line.find_first_of(":;"));
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  return name;
}

bool IsProperty(std::string_view line, std::string_view name) {
  const std::string_view n = NameOf(line);
  return n.size() == name.size() && Upper(n) == Upper(name);
}

// The logical line of the first property of that name, e.g.
// "UID:urn:uuid:..." for "UID"; empty when there is none.
std::string PropertyLine(std::string_view card, std::string_view name) {
  for (std::string& l : LogicalLines(card)) {
    if (IsProperty(l, name)) return std::move(l);
  }
  return std::string();
}

// The card with its own line of property `name` (as the card writer writes
// it: at the start of a line, no group) replaced by `line`, folded; removed
// when `line` is empty. A card without such a line stays as it is.
std::string WithLine(std::string card, std::string_view name, const std::string& line) {
  size_t at = 0;
  for (;;) {
    at = card.find(std::string("\r\n").append(name), at);
    if (at == std::string::npos) return card;
    const char after = at + 2 + name.size() < card.size() ? card[at + 2 + name.size()] : '\0';
    if (after == ':' || after == ';') break;
    at += 2;
  }
  size_t end = card.find("\r\n", at + 2);
  while (end != std::string::npos && end + 2 < card.size() && card[end + 2] == ' ') end = card.find("\r\n", end + 2);
  std::string folded;
  if (!line.empty()) {
    folded = line;
    EndContentLine(folded, 0);
    folded.resize(folded.size() - 2);  // the line end stays the card's
  }
  return card.replace(at + 2, end - at - 2, folded).replace(at, line.empty() ? 2 : 0, "");
}

// The TEL line the reader took the number from: the first TEL that is not
// among the lines kept as they are.
std::string ChosenTelLine(std::string_view card, const Contact& contact) {
  for (std::string& l : LogicalLines(card)) {
    if (IsProperty(l, "TEL") &&
        std::find(contact.otherLines.begin(), contact.otherLines.end(), l) == contact.otherLines.end()) {
      return std::move(l);
    }
  }
  return std::string();
}

// "REV:20270103T213423Z", the time of the change.
std::string RevisionLine() {
  const time_t now = ::time(nullptr);
  struct tm utc;
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "REV:%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace

void ReadCard(FolderCard& card, const PrefixTexts& prefixes) {
  card.uid.clear();
  card.fits = false;
  card.record = DirectoryRecord{};
  Contact contact;
  if (!OneContact(card.bytes, card.file, contact, card.problem)) return;
  if (contact.uid.empty()) {
    card.problem = card.file + ": the card has no UID";
    return;
  }
  card.uid = contact.uid;
  card.place = contact.place;
  const NewEntry e = EntryOf(std::move(contact), prefixes);
  card.record = e.record;
  if (e.cut) {
    // The fields cut, from their "Note cut to 32 characters".
    std::string fields;
    const std::string cut = " cut to ";
    for (const std::string& change : e.changes) {
      const size_t at = change.find(cut);
      if (at != std::string::npos) fields += (fields.empty() ? "" : ", ") + change.substr(0, at);
    }
    card.problem = card.file + ": \"" + Cp437ToUtf8(TrimRight(e.record.Name)) + "\": " + fields +
                   " longer than the directory's 32 characters";
    return;
  }
  card.fits = true;
}

std::string NewCard(const DirectoryRecord& entry, const std::string& uid, int place, const PrefixTexts& prefixes) {
  CardOptions options;
  options.place = place;
  return VcardOf(entry, uid, prefixes, options);
}

std::string UpdatedCard(std::string_view old, const DirectoryRecord& entry, const std::string& uid,
                        const PrefixTexts& prefixes) {
  Contact contact;
  std::string problem;
  if (!OneContact(old, "", contact, problem)) return NewCard(entry, uid, 0, prefixes);
  CardOptions options;
  const std::string version = PropertyLine(old, "VERSION");
  options.version = version.size() > 8 && Trim(version.substr(8)) == "4.0" ? VcardVersion::V4 : VcardVersion::V3;
  options.place = contact.place;
  // The card's revision becomes the time of this change.
  std::vector<std::string> others;
  others.reserve(contact.otherLines.size() + 1);
  for (const std::string& l : contact.otherLines) {
    if (!IsProperty(l, "REV")) others.push_back(l);
  }
  others.push_back(RevisionLine());
  options.otherLines = &others;
  const std::string oldUid = PropertyLine(old, "UID"), oldName = PropertyLine(old, "N");
  const std::string oldTel = ChosenTelLine(old, contact), oldStored = PropertyLine(old, "X-TELOX-PHONE");
  const bool sameUid = uid == contact.uid;
  const DirectoryRecord was = EntryOf(std::move(contact), prefixes).record;
  std::string card = VcardOf(entry, uid, prefixes, options);
  // What the entry did not change stays as the card had it: its UID as its
  // program wrote it, N's parts, the TEL with its parameters (TYPE=work ...)
  // and the number as stored beside it.
  if (sameUid && !oldUid.empty()) card = WithLine(std::move(card), "UID", oldUid);
  if (!oldName.empty() && TrimRightView(was.Name) == TrimRightView(entry.Name)) {
    card = WithLine(std::move(card), "N", oldName);
  }
  if (!oldTel.empty() && TrimRightView(was.Phone) == TrimRightView(entry.Phone)) {
    card = WithLine(std::move(card), "TEL", oldTel);
    card = WithLine(std::move(card), "X-TELOX-PHONE", oldStored);
  }
  return card;
}

std::string CardWithUid(std::string card, const std::string& uid) {
  const std::string line = "UID:" + uid;
  if (!PropertyLine(card, "UID").empty()) return WithLine(std::move(card), "UID", line);
  const size_t begin = card.find('\n');
  return begin == std::string::npos ? card : card.insert(begin + 1, line + "\r\n");
}

std::string UidOf(const DirectoryRecord& entry, int sameName) {
  return EntryUid(Cp437ToUtf8(TrimRight(entry.Name)), sameName);
}

std::string CardFileOf(const std::string& uid) {
  const std::string_view extension = ".vcf";
  std::string name;
  name.reserve(uid.size() + 1 + extension.size());
  if (uid.empty() || uid[0] == '.') name += '_';
  for (const char c : uid) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '@';
    name += safe ? c : '_';
  }
  return name.append(extension);
}

}  // namespace txport
