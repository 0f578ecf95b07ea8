#pragma once
// A card that carries the other versions of a conflict: what `txport
// resolve` writes when a CardDAV sync tool (vdirsyncer's
// `conflict_resolution = ["command", "txport", "resolve"]`) finds a card
// changed on both sides, and what the next `txport sync` takes apart.
//
// The card is one version as it was, with every other version in full
// in an X-TELOX-CONFLICT property before END:VCARD, its text value the whole
// other card (lines apart by "\n", escaped as a vCard text value, folded):
//
//   BEGIN:VCARD
//   ...the first version's lines...
//   X-TELOX-CONFLICT:BEGIN:VCARD\nVERSION:3.0\nUID:...\nFN:Abbott\, Helen\nT
//    EL:555-0143\nEND:VCARD
//   END:VCARD
//
// So nothing is lost and the sync tool goes on. The next `txport sync` makes
// the card its entry, each carried version an entry and a card of its own
// (a conflict copy, its note starting with "Conflict copy: "), and writes the
// card back without the carried versions. Cards of other programs are
// carried the same way, whole.
#include <string>
#include <string_view>
#include <vector>

namespace txport {

inline constexpr const char* ConflictProperty = "X-TELOX-CONFLICT";

// A card file taken apart: the card without its X-TELOX-CONFLICT lines (its
// other lines as they were, each ended by CR LF) and the carried versions.
struct CarriedCard {
  std::string card;
  std::vector<std::string> carried;
};

// True when the bytes may hold a carried version (a quick look before
// SplitConflicts).
bool MayCarryConflict(std::string_view bytes);

CarriedCard SplitConflicts(std::string_view bytes);

// The card `keep` carrying `other` (and the versions either carried
// already), each version once and none that is `keep` itself. False when
// `keep` is not a card (no END line), with `out` untouched.
bool CarryConflict(std::string_view keep, std::string_view other, std::string& out);

// `txport resolve A_FILE B_FILE`: both files rewritten with B's card
// carrying A's. With the folder of cards as vdirsyncer's `a` and the server
// as `b`, the version that reached the server first stays the card, and the
// folder's becomes the conflict copy. (vdirsyncer keeps, for the side it
// updated, the fingerprint of the content before: the card the next sync
// writes back must differ from the folder's old version to be pushed, and
// the server's version does.) False with a message naming the file when a
// file cannot be read, is not a plain file or does not hold a card; then
// neither changes.
bool ResolveFiles(const std::string& a, const std::string& b, std::string& error);

}  // namespace txport
