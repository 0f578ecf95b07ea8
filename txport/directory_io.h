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
  std::string Sibling(const std::string& extension) const { return base_ + extension; }

  // Takes the directory file's lock, held until the object goes, as tx66
  // holds it while it has the file open for writing: 0, 70 when another
  // program holds it, 53 when there is no file yet.
  int Lock() { return files_.LockFile(path_); }

  // Reads the directory file. `mayBeMissing` allows a file that does not
  // exist yet (the import creates it). False with a message for a file that
  // cannot be read or is not a directory file ("Not a valid directory file").
  bool Read(DirectoryContents& contents, bool mayBeMissing, std::string& error);

  // Reads the entries one after the other in pieces, without holding the
  // file: `each` gets every entry in file order. False with a message as Read.
  bool Scan(const std::function<void(const DirectoryRecord&)>& each, std::string& error);

  // Writes the file anew with `contents` through the safe rewrite: the new
  // file as NAME.$$$ beside it (with the permissions of the old one), synced
  // and closed; then, when nothing changed the old file meanwhile, the old file
  // kept as NAME.BAK (a second name) and NAME.$$$ renamed into its place, and
  // the folder synced. On failure the old file is unchanged and no NAME.$$$ is
  // left. `before` is what Read found.
  bool Rewrite(const DirectoryContents& before, const std::string& contents, std::string& error);

  // The prefixes of the TELOX.CFG beside the directory file; false when there
  // is none.
  bool PrefixesBeside(PrefixTexts& prefixes) const;

 private:
  DosFiles files_;
  std::string path_;  // as resolved
  std::string base_;  // without the extension
};

// The prefixes of a TELOX.CFG given by name. False with a message when it
// cannot be read.
bool ReadPrefixes(const std::string& path, PrefixTexts& prefixes, std::string& error);

// Writes an output file whole and safely (a temporary file renamed into its
// place). False with a message naming the file.
bool WriteOutputFile(const std::string& path, const std::string& contents, std::string& error);

}  // namespace txport
