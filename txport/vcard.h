#pragma once
// vCard: the export of directory entries as vCard 4.0 and the reader of the
// vCard 2.1, 3.0 and 4.0 files phones and mail programs write.
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "txport/contact.h"

namespace txport {

// The card of one entry, lines ended by CR LF and folded at 75 octets, UTF-8:
// FN the Name; N when the name reads "Last, First"; TEL the number as stored
// (preferred) and, when `prefixTable` is given and expanding the prefixes
// changes it, a second TEL with the expanded number; ADR with the three
// address lines, as written, in the street part; NOTE. Empty fields are left
// out.
std::string VcardOf(const DirectoryRecord& entry, const PrefixTexts* prefixTable);

// Where a contact's note comes from when the card has no NOTE.
enum class NoteSource { Org, Email };

// Reads the cards of a vCard file (already UTF-8, see PrepareInput): folded
// lines, escapes, QUOTED-PRINTABLE and CHARSET= values, grouped properties
// (item1.TEL), several cards. From each card: FN (else N as "Family, Given"),
// the first ADR (street lines, then "locality, region code", then country),
// the preferred or else the first TEL, NOTE (else the sources asked for). A
// card that cannot be read gives a message in `errors` and no contact.
void ReadVcards(std::string_view text, const std::string& file, const std::vector<NoteSource>& noteFrom,
                std::vector<Contact>& contacts, Messages& errors);

// True when the text looks like a vCard file (its first line that is not
// blank is BEGIN:VCARD).
bool LooksLikeVcard(std::string_view text);

}  // namespace txport
