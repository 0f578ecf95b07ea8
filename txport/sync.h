#pragma once
// `txport sync NAME.DIR FOLDER`: a directory file and a folder of cards (one
// card per file, UID.vcf) kept in step both ways, with the state of the last
// sync in NAME.SYN beside the directory (txport/sync_state.h) and the merge
// of txport/sync_merge.h.
//
// In order: the directory's lock is taken (held by a tx66 that has the file
// open for writing: the sync refuses, exit status 75, so that a timer may try
// again); the directory, the state and the folder are read; the merge is
// made; the cards are written (each to a temporary file, all synced, then
// renamed into place) and removed, and the folder synced; the directory is
// rewritten safely; the state is written safely. A sync that stops part way
// leaves every file whole, old or new, and the next sync finishes the work:
// what was written already counts as the same on both sides.
#include <string>

#include "platform/file_lock.h"
#include "txport/contact.h"

namespace txport {

struct SyncOptions {
  std::string directory;  // the directory file as the user named it
  std::string folder;     // the folder of cards (a host path)
  size_t mostEntries = 32766;
  bool force = false;     // deletes also more than half of a side
};

struct SyncResult {
  int status = 0;      // 0, 1 (an error; `summary` says what stays) or ExitInUse (75)
  Messages report;     // conflicts, changes kept, cards left alone
  std::string summary; // what was done, or the error
};

SyncResult Sync(const SyncOptions& options);

}  // namespace txport
