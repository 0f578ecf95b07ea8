// The cards of a sync's folder.
#include "txport/sync_cards.h"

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

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

// The logical line (folds undone) of the first property of that name, e.g.
// "UID:urn:uuid:..." for "UID".
std::string PropertyLine(std::string_view card, std::string_view name) {
  std::string line;
  bool in = false;
  for (const Line& l : SplitLines(card)) {
    const bool folded = !l.text.empty() && (l.text[0] == ' ' || l.text[0] == '\t');
    if (in) {
      if (!folded) break;
      line.append(l.text.substr(1));
    } else if (!folded && StartsWithNoCase(l.text, name) && l.text.size() > name.size() &&
               (l.text[name.size()] == ':' || l.text[name.size()] == ';')) {
      line = std::string(l.text);
      in = true;
    }
  }
  return line;
}

// The card with its UID line replaced by `uidLine`: a rewritten card keeps
// its UID exactly as its own program wrote it.
std::string WithUidLine(std::string card, const std::string& uidLine) {
  const size_t at = card.find("\r\nUID:");
  if (at == std::string::npos || uidLine.empty()) return card;
  size_t end = card.find("\r\n", at + 2);
  while (end != std::string::npos && end + 2 < card.size() && card[end + 2] == ' ') end = card.find("\r\n", end + 2);
  return card.replace(at + 2, end - at - 2, uidLine);
}

}  // namespace

void ReadCard(FolderCard& card, const PrefixTexts& prefixes) {
  card.hash = CardHash(card.bytes);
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
  options.otherLines = &contact.otherLines;
  const std::string card = VcardOf(entry, uid, prefixes, options);
  return uid == contact.uid ? WithUidLine(card, PropertyLine(old, "UID")) : card;
}

std::string CardWithUid(std::string card, const std::string& uid) {
  const std::string line = "UID:" + uid;
  if (!PropertyLine(card, "UID").empty()) return WithUidLine(std::move(card), line);
  const size_t begin = card.find('\n');
  return begin == std::string::npos ? card : card.insert(begin + 1, line + "\r\n");
}

std::string UidOf(const DirectoryRecord& entry, int sameName) {
  return EntryUid(Cp437ToUtf8(TrimRight(entry.Name)), sameName);
}

std::string CardFileOf(const std::string& uid) {
  std::string name;
  for (const char c : uid) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '@';
    name += safe ? c : '_';
  }
  if (name.empty() || name[0] == '.') name.insert(0, "_");
  return name + ".vcf";
}

}  // namespace txport
