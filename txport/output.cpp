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
#include "platform/file_lock.h"
#include "platform/host_paths.h"
#include "platform/temporaries.h"
#include "txport/cli.h"

namespace txport {
namespace {

constexpr size_t ReadPiece = 65536;
const char* const CardExtension = ".vcf";

// `number` is a DOS error number, not an errno; FailedErrno translates an errno first.
std::string Failed(const std::string& name, const char* what, int number) {
  return name + ": " + what + ": " + err::Name(number);
}
// Reads errno, so it must come right after the call that failed, before another call can change
// it.
std::string FailedErrno(const std::string& name, const char* what) {
  return Failed(name, what, DosErrorFromErrno(errno));
}

// A write may take only part of the bytes, so the rest is offered again until none is left; an
// interrupted write is simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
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
    // Only a clean end of file (n == 0) with all of `bytes` matched counts as the same; a read
    // error or a shorter file answers false.
    if (n <= 0) {
      same = same && n == 0 && at == bytes.size();
      break;
    }
    // The length is tested first, so `at` never passes the end of `bytes`: with 10 bytes expected,
    // a first read of 12 already answers false.
    if (at + static_cast<size_t>(n) > bytes.size() || bytes.substr(at, static_cast<size_t>(n)) != std::string_view(piece, static_cast<size_t>(n))) {
      same = false;
      break;
    }
    at += static_cast<size_t>(n);
  }
  ::close(fd);
  return same;
}

// Put, Commit and the destructor each work this name out again from the UID, so it must come out
// the same each time.
std::string TempNameOf(const std::string& uid) { return temporaries::NameFor(uid + CardExtension); }

// The extension of the old file kept when an output replaces it.
const char* const BackupExtension = "BAK";
// How many temporary names of its own a writer tries in a folder.
constexpr int MostTemporaries = 100;

// True when both host paths name one file (links followed).
bool SameHostFile(const std::string& a, const std::string& b) {
  // A path that cannot be examined matches nothing, so a target that does not exist yet is never
  // taken for an input.
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && hostpath::SameFile(sa, sb);
}

// The NAME.BAK that keeps the file at the host path `target` (a link
// followed) when it is replaced.
std::string BackupOf(const std::string& target) {
  // The backup belongs beside the file a link leads to, not beside the link. One already there in
  // other capitals gives its spelling, so that it is the one replaced.
  const std::string file = hostpath::FollowLink(target);
  const std::string dir = hostpath::Parent(file);
  const std::string name = hostpath::SplitExtension(hostpath::Leaf(file)).first + "." + BackupExtension;
  std::string match;
  hostpath::FindNoCase(dir, name, match);
  return hostpath::Join(dir, match.empty() ? name : match);
}

// Removes the temporaries of dead writers from the folder `dir`.
void RemoveDeadTemporaries(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  temporaries::RemoveDead(fd);
  ::close(fd);
}

}  // namespace

// A name still in `temp_` means the new file never took its place, so it is removed.
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

int OutputFile::Open(const std::string& path, const OutputRules& rules, std::string& error) {
  name_ = path;
  force_ = rules.force;
  if (int e = files_.Resolve(path, path_)) {
    error = Failed(path, "cannot write", e);
    return ExitError;
  }
  std::string kind;
  if (CheckOutputTarget(path_, kind) != err::None) {
    error = path + ": cannot write: it is " + kind + ", not a plain file";
    return ExitUsage;
  }
  const bool exists = ::access(path_.c_str(), F_OK) == 0;
  // Empty when no backup will be made (no old file, or forced), which turns off the backup test
  // below.
  const std::string backup = exists && !force_ ? BackupOf(path_) : std::string();
  for (const std::string& input : rules.inputs) {
    std::string inputPath;
    if (input == "-" || files_.Resolve(input, inputPath) != err::None) continue;
    if (SameHostFile(path_, inputPath)) {
      error = path + ": cannot write: it is the input " + input;
      return ExitUsage;
    }
    // With output LIST.CSV and input LIST.BAK, the old LIST.CSV would be renamed over the input.
    if (!backup.empty() && SameHostFile(backup, inputPath)) {
      error = path + ": cannot write: its backup " + hostpath::Leaf(backup) + " would replace the input " + input +
              " (--force replaces it without a backup)";
      return ExitUsage;
    }
  }
  // An unreadable file cannot be locked, and its write is refused later.
  std::string message;
  // Only a lock held elsewhere stops the export here; other results of the locking let it go on.
  if (exists && ::access(path_.c_str(), R_OK) == 0 &&
      LockForChange(files_, path_, path, message) == err::PermissionDenied) {
    error = message + "; nothing was written";
    return ExitInUse;
  }
  // The temporary goes in the folder of the file a link leads to, since a rename works only within
  // one file system.
  const std::string target = hostpath::FollowLink(path_);
  const std::string folder = hostpath::Parent(target);
  RemoveDeadTemporaries(folder);
  for (int n = 0; fd_ < 0 && n < MostTemporaries; ++n) {
    temp_ = hostpath::Join(folder, temporaries::NameFor(hostpath::Leaf(target), n));
    // O_EXCL refuses a name that is taken, even by a link, so another writer's file is never
    // opened; the loop then tries the next number. Any other error ends the tries.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error = FailedErrno(path, "cannot write");
    // The last name tried was not created here, so the destructor must not remove it.
    temp_.clear();
    return ExitError;
  }
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);  // keep the old file's permissions
  return ExitOk;
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  if (WriteAll(fd_, bytes)) return true;
  error = FailedErrno(name_, "cannot write");
  return false;
}

// The data is synced before the rename, so that a crash cannot leave the target's name on a file
// with missing contents. On a failure before the replacement `temp_` stays set, and the destructor
// removes the file.
bool OutputFile::Commit(std::string& error) {
  bool ok = ::fsync(fd_) == 0;
  if (!ok) error = FailedErrno(name_, "cannot write");
  if (::close(fd_) != 0 && ok) {
    error = FailedErrno(name_, "cannot write");
    ok = false;
  }
  // Cleared even when close failed, as the descriptor must not be closed a second time.
  fd_ = -1;
  if (!ok) return false;
  bool replaced = false;
  const int e = files_.ReplaceWithFile(path_, temp_, force_ ? "" : BackupExtension, replaced);
  // The temporary's name is gone once it has replaced the target, even if the folder's sync then
  // failed.
  if (replaced) temp_.clear();
  if (e == err::None) return true;
  error = replaced ? Failed(name_, "written, but its folder could not be synced", e) : Failed(name_, "cannot replace", e);
  return false;
}

// After a Commit that stopped part way, the cards already renamed stay; only the temporaries still
// waiting are removed.
CardFolder::~CardFolder() {
  if (dirFd_ < 0) return;
  if (!committed_) {
    for (const std::string& uid : temps_) ::unlinkat(dirFd_, TempNameOf(uid).c_str(), 0);
  }
  ::close(dirFd_);
}

int CardFolder::Open(const std::string& folder, std::string& error) {
  name_ = folder;
  DosFiles files;
  if (int e = files.Resolve(folder, path_)) {
    error = Failed(folder, "cannot write", e);
    return ExitError;
  }
  struct stat st;
  // lstat sees a link that leads nowhere, where stat fails; a path with nothing at all fails lstat
  // and goes on to mkdir.
  if (::lstat(path_.c_str(), &st) == 0 && (::stat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    error = folder + ": cannot write: not a folder";
    return ExitUsage;
  }
  if (::mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) {
    error = FailedErrno(folder, "cannot make the folder");
    return ExitError;
  }
  dirFd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    error = FailedErrno(folder, "cannot write");
    return ExitError;
  }
  temporaries::RemoveDead(dirFd_);
  return ExitOk;
}

bool CardFolder::Put(const std::string& uid, std::string_view card, std::string& error) {
  // Noted before the comparison, so that Others counts an unchanged card as this export's too.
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
  // Noted before the writing, so that the destructor also removes a half-written file.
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
      return false;
    }
  }
  // Set before the folder's sync: every temporary has its final name by now, so none is left to
  // remove.
  committed_ = true;
  if (::fsync(dirFd_) != 0) {
    error = FailedErrno(name_, "written, but the folder could not be synced");
    return false;
  }
  // Others searches this list by halves, so it is right only after a Commit that succeeded.
  std::sort(uids_.begin(), uids_.end());
  return true;
}

size_t CardFolder::Others() const {
  // closedir closes the descriptor it was given, so a duplicate is handed over. The duplicate
  // shares its read position with `dirFd_`, hence the rewind.
  DIR* d = ::fdopendir(::dup(dirFd_));
  if (!d) return 0;
  ::rewinddir(d);
  size_t others = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    const size_t ext = std::string_view(CardExtension).size();
    // Skips hidden names and those without a UID before the extension; AB12.vcf is looked up as
    // AB12.
    if (n.size() <= ext || n[0] == '.' || n.compare(n.size() - ext, ext, CardExtension) != 0) continue;
    if (!std::binary_search(uids_.begin(), uids_.end(), n.substr(0, n.size() - ext))) ++others;
  }
  ::closedir(d);
  return others;
}

}  // namespace txport
