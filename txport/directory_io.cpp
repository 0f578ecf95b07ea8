// Reading and rewriting the directory file, and the other whole files.
#include "txport/directory_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/config_file.h"
#include "platform/errors.h"
#include "platform/file_lock.h"

namespace txport {
namespace {

std::string Failed(const std::string& path, const char* what, int number) {
  // Joins the three parts with colons, the error number turned into its text, as in "LIST.DIR:
  // cannot write: " followed by that text.
  return path + ": " + what + ": " + err::Name(number);
}

// The name without the extension of its last component.
std::string BaseOf(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  const size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder: in "dir.v2/list" the dot is at 3 and the
  // separator at 6, so the name comes back unchanged.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
  return name.substr(0, dot);
}

// A trailing dot counts as an extension, so the constructor adds no ".DIR" to "LIST.".
bool HasExtension(const std::string& name) { return BaseOf(name) != name; }

// Keeps the separator, so a file name can be appended directly: "data/LIST.DIR" gives "data/", and
// a bare name gives an empty string.
std::string FolderOf(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
}

}  // namespace

// On success the descriptor belongs to the caller, who must close it.
int OpenPlainFile(const std::string& path, std::string& error) {
  // Non-blocking, so that a FIFO without a writer cannot hold the open up;
  // only a plain file is read (a FIFO, a device or /dev/zero never ends);
  // the reads that follow block again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st;
  // Checks the opened descriptor, not the path, so the answer holds for the very file that will be
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = OpenPlainFile(path, error);
  if (fd < 0) return false;
  // Read in one block of the file's size (one more byte tells that it grew
  // meanwhile); the block grows only for a file that grows.
  struct stat st;
  const size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  bytes.resize(std::min(size, MaxInputBytes) + 1);
  size_t done = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    if (done > MaxInputBytes) {
      error = path + ": larger than " + std::to_string(MaxInputBytes >> 20) + " MiB";
      break;
    }
    if (done == bytes.size()) bytes.resize(std::min(bytes.size() * 2, MaxInputBytes + 1));
  }
  ::close(fd);
  bytes.resize(done);
  return error.empty();
}

DirectoryFiles::DirectoryFiles(const std::string& name) {
  const std::string given = HasExtension(name) ? name : name + ".DIR";
  // A name that cannot be resolved is kept as given, so that later calls have a path to name in
  // their messages.
  if (files_.Resolve(given, path_) != err::None) path_ = given;
}

std::string DirectoryFiles::Sibling(const std::string& extension) const { return BaseOf(path_) + extension; }

bool DirectoryFiles::Read(DirectoryContents& contents, bool mayBeMissing, std::string& error) {
  contents = DirectoryContents{};
  struct stat link;
  // lstat looks at the link itself. Without this check a dangling link would pass for a missing
  // file, which `mayBeMissing` accepts.
  if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !files_.Exists(path_)) {
    error = path_ + ": a symbolic link to a file that does not exist";
    return false;
  }
  if (!files_.Exists(path_)) {
    // Success here leaves `exists` false and the contents empty; Rewrite later compares against
    // that state.
    if (mayBeMissing) return true;
    error = path_ + ": no such directory file";
    return false;
  }
  if (!ReadWholeFile(path_, contents.bytes, error)) return false;
  contents.exists = true;
  constexpr size_t length = DirectoryRecord::RecordLength;
  // The size is tested first, so an empty or short file is refused and at least one whole record
  // is certain below.
  if (contents.bytes.size() < length || !IsDirectoryHeader(std::string_view(contents.bytes).substr(0, length))) {
    error = path_ + ": Not a valid directory file";
    return false;
  }
  // The division drops a partial record at the end: two and a half record lengths give 2, the
  // header and one entry. The header check keeps `records - 1` from going below zero.
  const size_t records = contents.bytes.size() / length;
  contents.entries.reserve(records - 1);
  for (size_t r = 1; r < records; ++r) {
    contents.entries.push_back(DirectoryRecord::Decode(std::string_view(contents.bytes).substr(r * length, length)));
  }
  return true;
}

bool DirectoryFiles::Lock(std::string& error) {
  // A file that cannot be locked for another reason is left to the read, which
  // says what is wrong with it.
  return LockForChange(files_, path_, path_, error) != err::PermissionDenied;
}

// Entries reach `each` as they are decoded, so some may have been handed over before a later read
// fails. `error` must be empty on entry, since it ends the loops and decides the result.
bool DirectoryFiles::Scan(const std::function<void(const DirectoryRecord&)>& each, std::string& error) {
  if (!files_.Exists(path_)) {
    error = path_ + ": no such directory file";
    return false;
  }
  const int fd = OpenPlainFile(path_, error);
  if (fd < 0) return false;
  constexpr size_t length = DirectoryRecord::RecordLength;
  constexpr size_t piece = length * 512;
  std::string buffer(piece, '\0');
  size_t held = 0, records = 0;
  // One record is reused for all entries, so the reference passed to `each` holds its entry until
  // that call returns.
  DirectoryRecord record;
  for (;;) {
    // Reads in behind the bytes carried over. Fewer than one record is ever carried, so the
    // requested size stays above zero and a result of 0 means the end of the file.
    const ssize_t n = ::read(fd, buffer.data() + held, piece - held);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path_ + ": " + std::strerror(errno);
      break;
    }
    held += static_cast<size_t>(n);
    size_t at = 0;
    for (; held - at >= length; at += length, ++records) {
      const std::string_view bytes = std::string_view(buffer).substr(at, length);
      // `records` counts across all pieces, so just the first record of the file is tested as the
      // header and not passed on.
      if (records == 0) {
        if (!IsDirectoryHeader(bytes)) error = path_ + ": Not a valid directory file";
      } else {
        DecodeInto(bytes, record);
        each(record);
      }
      if (!error.empty()) break;
    }
    if (!error.empty()) break;
    // Moves the incomplete record to the front for the next read to complete. If a read brings two
    // and a half records, two are handled and the half is kept.
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
    if (n == 0) break;
  }
  // Reached without a record when the file is empty or shorter than one record, where the header
  // test never ran.
  if (error.empty() && records == 0) error = path_ + ": Not a valid directory file";
  ::close(fd);
  return error.empty();
}


bool DirectoryFiles::Rewrite(const DirectoryContents& before, const std::string& contents, std::string& error,
                             std::string& warning) {
  // A program that does not take the lock (an older one, or one on a file
  // system without locks) may have written the file since it was read; its
  // change would be lost.
  std::string now, ignored;
  const bool existsNow = files_.Exists(path_);
  // Compares the full bytes, not a time or size. A file that appeared, vanished or can no longer
  // be read counts as changed too.
  if (existsNow != before.exists || (existsNow && (!ReadWholeFile(path_, now, ignored) || now != before.bytes))) {
    error = path_ + ": the file changed while txport worked; nothing was written";
    return false;
  }
  bool replaced = false;
  // No backup extension is passed when there was no old file. `replaced` tells an error before the
  // new file was in place from one after it.
  const int e = files_.ReplaceFile(path_, contents, before.exists ? "BAK" : "", replaced);
  if (e != err::None && !replaced) {
    error = e == err::PermissionDenied      ? path_ + ": the file is read-only; nothing was written"
            : e == err::PathFileAccessError ? path_ + ": not a regular file; nothing was written"
                                            : Failed(path_, "cannot write", e) + "; nothing was written";
    return false;
  }
  // An error at this point means the new file is already in place, so it becomes a warning and the
  // result stays true.
  if (e != err::None) warning = Failed(path_, "written, but its folder could not be synced", e);
  return true;
}

bool DirectoryFiles::PrefixesBeside(PrefixTexts& prefixes) const {
  std::string cfg, error;
  // The local `error` is dropped, so a configuration that exists but cannot be read also gives a
  // plain false.
  if (files_.Resolve(FolderOf(path_) + "TELOX.CFG", cfg) != err::None || !files_.Exists(cfg)) return false;
  return ReadPrefixes(cfg, prefixes, error);
}

bool ReadPrefixes(const std::string& path, PrefixTexts& prefixes, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  ConfigurationData data;
  ParseConfigurationFile(bytes, data);
  // Reset after the read succeeded, so a failed read leaves the caller's prefixes as they were.
  prefixes = PrefixTexts{};
  // The table counts from 0 and the prefixes from 1: PrefixTable[0] goes to prefixes[1], and
  // prefixes[0] keeps its initial value.
  for (size_t k = 0; k < data.PrefixTable.size(); ++k) prefixes[k + 1] = data.PrefixTable[k];
  return true;
}

}  // namespace txport
