#pragma once
// The outputs of an export, written in pieces so that a large export is never
// held whole: one file put in place when it is complete (a temporary name
// beside it, synced, renamed), or a folder of cards, one UID.vcf per entry.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace txport {

// What a -o file may replace: none of the files the command reads, and the
// old file kept as its NAME.BAK unless forced.
struct OutputRules {
  std::vector<std::string> inputs;  // the files read, as named
  bool force = false;               // replace the old file without a NAME.BAK
};

// A file written in pieces and put in place whole. Until Commit the old file
// (if any) stays as it was; a file not committed leaves nothing behind.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Starts the file `path` (found as tx66 finds names), before the command
  // reads anything: the target must be a plain file or not exist, and be none
  // of the inputs; its lock is taken and kept until the end, so that no
  // program that holds it loses it. Answers ExitOk, or with a message naming
  // it: ExitUsage for a target that is not a plain file or is an input,
  // ExitInUse when another program holds its lock, ExitError for any other
  // failure. Temporaries that dead writers left in its folder are removed.
  int Open(const std::string& path, const OutputRules& rules, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(std::string_view bytes, std::string& error);
  // Syncs the new file, keeps the old one as NAME.BAK (unless forced),
  // renames the new one into place and syncs the folder.
  bool Commit(std::string& error);

 private:
  DosFiles files_;  // holds the target's lock
  std::string name_, path_, temp_;
  int fd_ = -1;
  bool force_ = false;
};

// A folder of cards written by an export: each card is compared with the
// file of its UID and written, when it differs, under a hidden temporary name;
// Commit syncs them all at once and renames each into place, then syncs the
// folder. Files of the folder that are not this export's are left alone.
class CardFolder {
 public:
  CardFolder() = default;
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;
  ~CardFolder();

  // Opens the folder, creating it when it does not exist, and removes the
  // temporaries that dead writers left in it. Answers ExitOk, ExitUsage for a
  // target that is neither a folder nor absent (a file, a link to nothing),
  // or ExitError, with a message naming it.
  int Open(const std::string& folder, std::string& error);
  // The card of `uid` as UID.vcf.
  bool Put(const std::string& uid, std::string_view card, std::string& error);
  bool Commit(std::string& error);

  size_t Written() const { return written_; }
  size_t Unchanged() const { return unchanged_; }
  // The .vcf files in the folder that this export did not write.
  size_t Others() const;

 private:
  std::string name_, path_;
  int dirFd_ = -1;
  std::vector<std::string> temps_;  // UIDs whose temporary file waits for the rename
  std::vector<std::string> uids_;   // every UID put, sorted by Commit
  size_t written_ = 0, unchanged_ = 0;
  bool committed_ = false;
};

}  // namespace txport
