#pragma once
// The state of the sync of a directory file with a folder of cards, kept in
// NAME.SYN beside the directory: the folder it belongs to and, for every card
// the two sides share, its UID, its file in the folder, a fingerprint of the
// file as last synced and the entry's six fields as last synced. The entries
// stand in the directory's order of the last sync.
//
// The file is text, one line each, values apart by tabs; the bytes below 32
// (tab and line ends too), "%", DEL and the bytes from 128 on are written as
// %XX, so the file is ASCII and a line never breaks inside a value:
//
//   TELOX SYNC 1
//   FOLDER /home/ann/.contacts/phones
//   PRINTS DIRECTORY-PRINT FOLDER-PRINT
//   DIRECTORY MODIFIED [STAMP]
//   CARD UID FILE HASH STAMP NAME ADDRESS1 ADDRESS2 ADDRESS3 PHONE NOTE
//
// (DIRECTORY, the directory file's time of last modification after the
// sync in nanoseconds and its FileStamp, hexadecimal, may be missing: a state
// written before they were kept.)
//
// The fields lose their trailing blanks (the record pads them again).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"

namespace txport {

struct SyncedCard {
  std::string uid;
  std::string file;        // the card's file name in the folder
  uint64_t hash = 0;       // CardHash of the file's bytes as last synced
  uint64_t stamp = 0;      // FileStamp of the file then; 0 unknown
  DirectoryRecord record;  // the six fields as last synced (Reserved 0)
};

struct SyncState {
  std::string folder;  // the folder's absolute host path
  // Fingerprints of the directory file's bytes (CardHash) and of the
  // folder's card files (names and stamps) as the last sync left them; 0
  // none. When both are as they were, neither side changed.
  uint64_t directoryPrint = 0, folderPrint = 0;
  // The directory file's time of last modification (nanoseconds) as the
  // last sync left it; 0 unknown. A file older than that is not the one the
  // sync left (a backup put in its place).
  uint64_t directoryModified = 0;
  // The directory file's FileStamp as the last sync left it (or a sync that
  // found it unchanged); 0 unknown, or changed too recently to tell.
  uint64_t directoryStamp = 0;
  std::vector<SyncedCard> cards;
};

// The fingerprint of a card file's bytes (64-bit FNV-1a): it tells a file that
// changed from one that did not.
uint64_t CardHash(std::string_view bytes);
// CardHash of bytes that go on after those of `hash` (a CardHash): the hash
// of a text made of pieces, without putting them together.
uint64_t CardHashOn(uint64_t hash, std::string_view more);

// A fingerprint of a file's place and last change (device, inode, size and
// change time): a card file whose stamp is the state's is not read again.
// Every write, rename or change of mode gives the file a new change time.
uint64_t FileStamp(uint64_t device, uint64_t inode, uint64_t size, int64_t changeSeconds, int64_t changeNanoseconds);

// The text of the state file.
std::string StateText(const SyncState& state);

// Whether ParseState keeps the cards of the state or only checks their lines
// (a sync that finds both sides unchanged needs no card of it).
enum class StateCards { Kept, Checked };

// Reads the text of a state file. False with a message (naming `file` and the
// line) when it is not one; the same message whether its cards are kept or
// only checked.
bool ParseState(std::string_view text, const std::string& file, SyncState& state, std::string& error,
                StateCards cards = StateCards::Kept);

}  // namespace txport
