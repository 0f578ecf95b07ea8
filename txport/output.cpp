// Export outputs written in pieces.
#include "txport/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_files.h"
#include "platform/errors.h"

namespace txport {
namespace {

// Writes export results under temporary names and renames them into place once their bytes are
// synced, so an old file is replaced by a complete one. OutputFile does this for one file: Open,
// any number of Write calls, then Commit. CardFolder does it for many: Put skips a card whose file
// already holds the same bytes and writes the others aside, and Commit syncs and renames them
// together. The destructors remove temporary files that were not committed. Messages carry the
// name the caller gave, not the resolved path.
constexpr size_t ReadPiece = 65536;
const char* const CardExtension = ".vcf";

std::string Failed(const std::string& name, const char* what, int number) {
  return name + ": " + what + ": " + err::Name(number);
}
// Reads errno, so it must be called before another system call can change it.
std::string FailedErrno(const std::string& name, const char* what) {
  return Failed(name, what, DosErrorFromErrno(errno));
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A short write is no failure: the loop goes on with the rest.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// True when the file `name` in the folder `dirFd` holds exactly `bytes`.
bool SameFile(int dirFd, const std::string& name, std::string_view bytes) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char piece[ReadPiece];
  size_t at = 0;
  bool same = true;
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Reaching the end proves equality only when all of bytes was matched; a shorter file or a
      // read error counts as different, and the card is then written anew.
      same = same && n == 0 && at == bytes.size();
      break;
    }
    // The length is tested first: a file of 10 bytes against a card of 8 differs without a
    // comparison.
    if (at + static_cast<size_t>(n) > bytes.size() || bytes.substr(at, static_cast<size_t>(n)) != std::string_view(piece, static_cast<size_t>(n))) {
      same = false;
      break;
    }
    at += static_cast<size_t>(n);
  }
  ::close(fd);
  return same;
}

// Put, Commit and the destructor all derive the name from the UID, so temps_ need hold no names.
// UID "A1" in process 42 gives ".A1.vcf.tmp42"; the leading dot makes Others pass over it.
std::string TempNameOf(const std::string& uid) { return "." + uid + CardExtension + ".tmp" + std::to_string(::getpid()); }

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  name_ = path;
  DosFiles files;
  if (int e = files.Resolve(path, path_)) {
    error = Failed(path, "cannot write", e);
    return false;
  }
  struct stat st;
  // Found out now, since the rename would fail only after the whole export was written.
  if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + ": cannot write: it is a folder";
    return false;
  }
  const size_t sep = path_.find_last_of('/');
  const std::string folder = sep == std::string::npos ? std::string() : path_.substr(0, sep + 1);
  const std::string leaf = sep == std::string::npos ? path_ : path_.substr(sep + 1);
  // The temporary file lies in the target's own folder, because rename cannot cross file systems:
  // "/a/b.csv" in process 42 gives "/a/.b.csv.tmp42".
  temp_ = folder + "." + leaf + ".tmp" + std::to_string(::getpid());
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = FailedErrno(path, "cannot write");
    return false;
  }
  if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);  // keep the old file's permissions
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  if (WriteAll(fd_, bytes)) return true;
  error = FailedErrno(name_, "cannot write");
  return false;
}

bool OutputFile::Commit(std::string& error) {
  // The bytes must be on disk before the rename, or a crash could leave the final name with
  // incomplete content.
  bool ok = ::fsync(fd_) == 0;
  if (!ok) error = FailedErrno(name_, "cannot write");
  if (::close(fd_) != 0 && ok) {
    error = FailedErrno(name_, "cannot write");
    ok = false;
  }
  // The descriptor is gone even when close failed; -1 keeps the destructor from closing it again.
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = FailedErrno(name_, "cannot replace");
    ok = false;
  }
  if (!ok) {
    ::unlink(temp_.c_str());
    return false;
  }
  DosFiles files;
  if (int e = files.SyncDirectoryOf(path_)) {
    // The new file is already in place here, although the answer is false.
    error = Failed(name_, "written, but its folder could not be synced", e);
    return false;
  }
  return true;
}

CardFolder::~CardFolder() {
  if (dirFd_ < 0) return;
  if (!committed_) {
    // After a Commit that stopped halfway, the names already renamed no longer exist and their
    // removal simply fails.
    for (const std::string& uid : temps_) ::unlinkat(dirFd_, TempNameOf(uid).c_str(), 0);
  }
  ::close(dirFd_);
}

bool CardFolder::Open(const std::string& folder, std::string& error) {
  name_ = folder;
  DosFiles files;
  if (int e = files.Resolve(folder, path_)) {
    error = Failed(folder, "cannot write", e);
    return false;
  }
  // An existing name is accepted even if it is a plain file; O_DIRECTORY below then fails with
  // ENOTDIR. Parent folders are not made.
  if (::mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) {
    error = FailedErrno(folder, "cannot make the folder");
    return false;
  }
  dirFd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    error = errno == ENOTDIR ? folder + ": cannot write: not a folder" : FailedErrno(folder, "cannot write");
    return false;
  }
  return true;
}

bool CardFolder::Put(const std::string& uid, std::string_view card, std::string& error) {
  // Recorded before the comparison, so that Others does not count unchanged cards. A UID must not
  // be put twice with new content: both cards would share one temporary name, and the second
  // rename in Commit would find it gone.
  uids_.push_back(uid);
  const std::string file = uid + CardExtension;
  if (SameFile(dirFd_, file, card)) {
    ++unchanged_;
    return true;
  }
  const std::string temp = TempNameOf(uid);
  const int fd = ::openat(dirFd_, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = FailedErrno(name_ + "/" + file, "cannot write");
    return false;
  }
  // Noted before the first byte is written, so that the destructor also removes a partly written
  // file.
  temps_.push_back(uid);
  const bool ok = WriteAll(fd, card);
  if (!ok) error = FailedErrno(name_ + "/" + file, "cannot write");
  if (::close(fd) != 0 && ok) {
    error = FailedErrno(name_ + "/" + file, "cannot write");
    return false;
  }
  if (ok) ++written_;
  return ok;
}

bool CardFolder::Commit(std::string& error) {
  // One sync for all the new files before any takes the place of an old one.
  if (!temps_.empty() && ::syncfs(dirFd_) != 0) {
    error = FailedErrno(name_, "cannot write");
    return false;
  }
  for (const std::string& uid : temps_) {
    if (::renameat(dirFd_, TempNameOf(uid).c_str(), dirFd_, (uid + CardExtension).c_str()) != 0) {
      error = FailedErrno(name_ + "/" + uid + CardExtension, "cannot replace");
      // Cards renamed before this one stay replaced; the destructor removes the temporary files
      // that remain.
      return false;
    }
  }
  committed_ = true;
  if (::fsync(dirFd_) != 0) {
    error = FailedErrno(name_, "written, but the folder could not be synced");
    return false;
  }
  // Others searches uids_ by halves, so its count holds only after a Commit that got this far.
  std::sort(uids_.begin(), uids_.end());
  return true;
}

size_t CardFolder::Others() const {
  // closedir closes the descriptor it was given, so it gets a duplicate and dirFd_ stays open. The
  // two share one read position, hence the rewind.
  DIR* d = ::fdopendir(::dup(dirFd_));
  if (!d) return 0;
  ::rewinddir(d);
  size_t others = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    const size_t ext = std::string_view(CardExtension).size();
    if (n.size() <= ext || n[0] == '.' || n.compare(n.size() - ext, ext, CardExtension) != 0) continue;
    if (!std::binary_search(uids_.begin(), uids_.end(), n.substr(0, n.size() - ext))) ++others;
  }
  ::closedir(d);
  return others;
}

}  // namespace txport
