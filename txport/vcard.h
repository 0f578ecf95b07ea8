#pragma once
// vCard: the cards of directory entries (vCard 3.0, RFC 2426, by default;
// 4.0, RFC 6350) and the reader of the vCard 2.1, 3.0 and 4.0 files phones,
// mail programs and address books write.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "txport/contact.h"
#include "txport/input.h"
#include "txport/uid.h"

namespace txport {

enum class VcardVersion { V3, V4 };

// How an entry's card is written.
struct CardOptions {
  VcardVersion version = VcardVersion::V3;
  // The entry's place in the directory file (1 the first entry), written as
  // X-TELOX-RECORD when above 0: an import of a folder of cards puts the
  // entries back in this order.
  int place = 0;
  // Content lines (unfolded, without line ends) written before END:VCARD:
  // what a card read before held beyond the entry's fields
  // (Contact::otherLines).
  const std::vector<std::string>* otherLines = nullptr;
};

// Appends the card of one entry to `out`: lines ended by CR LF and folded at
// 75 octets (never inside a character), UTF-8, in this order:
//   BEGIN, VERSION, UID (4.0: urn:uuid:UID);
//   FN the name; N "Last;First;;;" when the name reads "Last, First", else the
//     whole name as the family name;
//   TEL the number as tx66 dials it (`prefixes` applied, "," pauses kept;
//     3.0 "TEL:", 4.0 "TEL;VALUE=text;PREF=1:"), the only TEL;
//   X-TELOX-PHONE the number as stored, when it differs from the TEL;
//   ADR with the three address lines, as written, in the street part; NOTE;
//   X-TELOX-RECORD (options.place); the other lines; END.
// Empty fields are left out. `uid` is the entry's UID (EntryUids).
void AppendVcard(std::string& out, const DirectoryRecord& entry, std::string_view uid, const PrefixTexts& prefixes,
                 const CardOptions& options = {});
std::string VcardOf(const DirectoryRecord& entry, std::string_view uid, const PrefixTexts& prefixes,
                    const CardOptions& options = {});

// Ends the content line that begins at `start` in `out`: folded at 75 octets
// (never inside a UTF-8 character) and ended by CR LF.
void EndContentLine(std::string& out, size_t start);

// What --note-from may put in the note of an entry whose card or row has no
// note (the first that the contact has, in the order given).
enum class NoteSource { Org, Email, Url, Birthday, Title, OtherPhone };

// Where the entry's name of a card (or a CSV row) comes from.
enum class NameSource {
  // The directory's order, "Family, Given Additional", from a structured
  // name (N) that has both a family and a given name, unless FN already
  // reads so (then FN as it stands: the cards written from a directory come
  // back as they were); otherwise FN.
  FamilyGiven,
  Fn,  // FN as it stands (N only when the card has no FN)
};

struct VcardReadOptions {
  std::vector<NoteSource> noteFrom;
  NameSource name = NameSource::FamilyGiven;
};

// The entry's name of a card from its FN (unescaped; empty when it has none)
// and the components of its N (Family;Given;Additional;Prefixes;Suffixes,
// escapes undone; empty when it has none). The prefixes and suffixes do not
// go into a name made from N ("Dr." and "Jr." are reported as not kept).
std::string CardName(std::string_view fn, const std::vector<std::string>& n, NameSource source);

// Reads the cards of a vCard text (already UTF-8, see PrepareInput): folded
// lines, escapes, QUOTED-PRINTABLE and CHARSET= values, grouped properties
// (item1.TEL), several cards. Each card gives one contact: its name
// (CardName, else ORG), the first ADR (street lines, then "locality, region
// code", then country), the preferred or else the first TEL, X-TELOX-PHONE,
// NOTE (else the sources asked for), UID, X-TELOX-RECORD; every other
// property with something a person wrote (other numbers and addresses, EMAIL,
// ORG, TITLE, BDAY, URL ...) is listed in notKept, and the lines of all
// properties the card writer does not write in otherLines.
// A card that cannot be read (a line longer than MaxLineBytes, a value that
// is not valid in its character set, a line that is no property, no name, no
// END:VCARD) gives no contact and one message in `skipped`, which names the
// card by its line and its number in the file ("FILE:LINE: card 3 (from line
// 20): reason"); so does text outside a card. The other cards are read on.
void ReadVcards(std::string_view text, const std::string& file, const VcardReadOptions& options,
                std::vector<Contact>& contacts, Messages& skipped);
// The same from lines read in pieces, each contact handed to `take` as soon
// as its card ends.
void ReadVcards(LineReader& lines, const std::string& file, const VcardReadOptions& options,
                const std::function<void(Contact&&)>& take, Messages& skipped);

// True when the text looks like a vCard file (its first line that is not
// blank is BEGIN:VCARD).
bool LooksLikeVcard(std::string_view text);

}  // namespace txport
