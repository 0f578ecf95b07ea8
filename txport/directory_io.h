#pragma once
// The directory file as txport reads and rewrites it, and the other files it
// reads and writes whole.
#include <functional>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/prefix.h"
#include "platform/dos_files.h"

namespace txport {

// The largest input file txport reads.
constexpr size_t MaxInputBytes = size_t{256} << 20;

// The whole contents of a file, by host path. False with a message naming the
// file when it cannot be read or is larger than MaxInputBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Opens a plain file for reading (a FIFO, a device or a folder is refused
// before anything is read). -1 with a message naming the file when it cannot.
int OpenPlainFile(const std::string& path, std::string& error);

// A directory file as read: its bytes and its entries (the whole records
// after the header; a partial record at the end is not one).
struct DirectoryContents {
  bool exists = false;
  std::string bytes;
  std::vector<DirectoryRecord> entries;
};

class DirectoryFiles {
 public:
  // The directory file's name as the user gave it: without an extension
  // ".DIR" is added. Names are found as tx66 finds them (case-insensitively).
  explicit DirectoryFiles(const std::string& name);

  const std::string& Path() const { return path_; }
  // The file beside it of the same name with another extension (".SYN").
  std::string Sibling(const std::string& extension) const;

  // Reads the directory file. `mayBeMissing` allows a file that does not
  // exist yet (the import creates it). False with a message for a file that
  // cannot be read or is not a directory file ("Not a valid directory file").
  bool Read(DirectoryContents& contents, bool mayBeMissing, std::string& error);

  // Reads the entries one after the other in pieces, without holding the
  // file: `each` gets every entry in file order. False with a message as Read.
  bool Scan(const std::function<void(const DirectoryRecord&)>& each, std::string& error);

  // Takes the directory file's lock, which tx66 holds while it has the file
  // open, and keeps it until the end of the program. False with a message
  // naming who holds it ("... is in use by tx66 (process 4711)") when
  // another program holds it.
  bool Lock(std::string& error);

  // Writes the file anew with `contents` through the safe replacement: a
  // temporary file of this process beside it (with the permissions of the
  // old one), synced; then, when nothing changed the old file meanwhile, the
  // old file kept as NAME.BAK and the new one renamed into its place, and the
  // folder synced. A symbolic link is followed; a read-only file or one that
  // is not a plain file is refused. On failure the old file is unchanged.
  // `before` is what Read found. A folder that could not be synced after the
  // rename is no failure: the file is written, and `warning` says so.
  bool Rewrite(const DirectoryContents& before, const std::string& contents, std::string& error,
               std::string& warning);

  // The prefixes of the TELOX.CFG beside the directory file; false when there
  // is none.
  bool PrefixesBeside(PrefixTexts& prefixes) const;

 private:
  DosFiles files_;
  std::string path_;  // as resolved
};

// The prefixes of a TELOX.CFG given by name. False with a message when it
// cannot be read.
bool ReadPrefixes(const std::string& path, PrefixTexts& prefixes, std::string& error);

}  // namespace txport
