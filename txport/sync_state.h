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
//   CARD UID FILE HASH NAME ADDRESS1 ADDRESS2 ADDRESS3 PHONE NOTE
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
  DirectoryRecord record;  // the six fields as last synced (Reserved 0)
};

struct SyncState {
  std::string folder;  // the folder's absolute host path
  std::vector<SyncedCard> cards;
};

// The fingerprint of a card file's bytes (64-bit FNV-1a): it tells a file that
// changed from one that did not.
uint64_t CardHash(std::string_view bytes);

// The text of the state file.
std::string StateText(const SyncState& state);

// Reads the text of a state file. False with a message (naming `file` and the
// line) when it is not one.
bool ParseState(std::string_view text, const std::string& file, SyncState& state, std::string& error);

}  // namespace txport
