// Whole-file replacement: a new file beside the old one renamed into its
// place, and the rewrite through a sibling file with a backup.
#include "platform/dos_files.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <signal.h>
#include <vector>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/errors.h"
#include "platform/host_paths.h"
#include "platform/temporaries.h"

using namespace hostpath;

namespace {

// What a file that is not a plain file is, for the reason of a refusal.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// A file that a replacement may write: a plain file this process may write.
// Answers 0, 75 for anything else than a plain file, or the error of the
// check (70 for a read-only file or medium).
int CheckReplaceable(const std::string& path) {
  std::string reason;
  if (int e = CheckOutputTarget(path, reason)) return e;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return DosErrorFromErrno(errno);
  return err::None;
}

}  // namespace

int CheckOutputTarget(const std::string& path, std::string& reason) {
  struct stat st;
  // A file that cannot be looked at is left to the write, which reports why.
  if (::lstat(path.c_str(), &st) != 0) return err::None;
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ELOOP) return err::None;
    reason = errno == ENOENT ? "a link to nothing" : "a loop of links";
    return err::PathFileAccessError;
  }
  if (S_ISREG(st.st_mode)) return err::None;
  reason = KindOf(st.st_mode);
  return err::PathFileAccessError;
}

int DosFiles::WriteTemporary(const std::string& file, const std::string& contents, const struct stat* old,
                             std::string& temp) {
  const std::string dir = Parent(file);
  const std::string leaf = Leaf(file);
  // A writer that died (a crash, kill -9) left its temporary file behind; the
  // process named in it is gone, so the file is nobody's and goes.
  if (DIR* d = ::opendir(dir.c_str())) {
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
      if (temporaries::DeadTemporary(e->d_name)) stale.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : stale) Retry([&] { return calls_->Unlink(Join(dir, name).c_str()); });
  }

  // Created with 0666 so that the umask applies as to any new file.
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; ++n) {
    temp = Join(dir, temporaries::NameFor(leaf, n));
    fd = Retry([&] { return calls_->Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0 && errno != EEXIST) return DosErrorFromErrno(errno, false);
  }
  if (fd < 0) return err::FileAlreadyExists;
  if (old != nullptr) calls_->Fchmod(fd, old->st_mode & 07777);  // best effort; some file systems have no modes

  int e = WriteAll(fd, contents);
  if (!e) e = FsyncFd(fd);
  const int closed = CloseFd(fd);
  if (!e) e = closed;
  if (e) Retry([&] { return calls_->Unlink(temp.c_str()); });
  return e;
}

int DosFiles::ReplaceHost(const std::string& file, const std::string& temp, const std::string& backup,
                          bool& replaced) {
  replaced = false;
  if (!backup.empty()) {
    struct stat st;
    if (::lstat(backup.c_str(), &st) == 0 && Retry([&] { return calls_->Unlink(backup.c_str()); }) != 0 &&
        errno != ENOENT)
      return DosErrorFromErrno(errno);
    if (int e = LinkOrCopyHost(file, backup)) return e;
  }
  if (int e = RenameHost(temp, file)) return e;
  replaced = true;
  return SyncHostDirectory(Parent(file));
}

int DosFiles::ReplaceFile(const std::string& dosName, const std::string& contents) {
  bool replaced = false;
  return ReplaceFile(dosName, contents, "", replaced);
}

int DosFiles::ReplaceFile(const std::string& dosName, const std::string& contents,
                          const std::string& backupExtension, bool& replaced) {
  replaced = false;
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  if (exists && DanglingLink(path)) return err::FileNotFound;
  path = FollowLink(path);
  struct stat old;
  const bool hadOld = exists && ::stat(path.c_str(), &old) == 0;
  if (hadOld)
    if (int e = CheckReplaceable(path)) return e;

  std::string backup;
  if (hadOld && !backupExtension.empty()) {
    bool backupExists = false;
    if (int e = SiblingPath(dosName, backupExtension, backup, backupExists)) return e;
  }
  std::string temp;
  if (int e = WriteTemporary(path, contents, hadOld ? &old : nullptr, temp)) return e;
  const int e = ReplaceHost(path, temp, backup, replaced);
  if (!replaced) Retry([&] { return calls_->Unlink(temp.c_str()); });
  return e;
}

int DosFiles::ReplaceWithFile(const std::string& dosName, const std::string& newDosName,
                              const std::string& backupExtension, bool& replaced) {
  replaced = false;
  std::string path, incoming;
  bool exists = false;
  if (int e = WalkPair(newDosName, dosName, incoming, path, exists)) return e;
  if (exists && DanglingLink(path)) return err::FileNotFound;
  path = FollowLink(path);
  struct stat old;
  const bool hadOld = exists && ::stat(path.c_str(), &old) == 0;
  std::string backup;
  if (hadOld) {
    if (int e = CheckReplaceable(path)) return e;
    bool backupExists = false;
    if (!backupExtension.empty())
      if (int e = SiblingPath(dosName, backupExtension, backup, backupExists)) return e;
  }
  return ReplaceHost(path, incoming, backup, replaced);
}

int DosFiles::UpdateFile(const std::string& dosName, size_t readLimit,
                         const std::function<std::string(const std::string* existing)>& change, bool& replaced) {
  replaced = false;
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  const std::string target = FollowLink(path);
  // The lock of the folder: the file itself is replaced by every save, and
  // may not exist yet. A folder that cannot be locked is changed without.
  const int folder =
      Retry([&] { return calls_->Open(Parent(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (folder >= 0) Retry([&] { return calls_->Flock(folder, LOCK_EX); });

  int e = err::None;
  std::string contents;
  bool found = false;
  const int fd = Retry([&] { return calls_->Open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0); });
  if (fd >= 0) {
    found = true;
    struct stat st;
    if (calls_->Fstat(fd, &st) != 0) e = DosErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode)) e = err::PathFileAccessError;
    char buffer[4096];
    while (!e && contents.size() < readLimit) {
      const ssize_t n =
          Retry([&] { return calls_->Read(fd, buffer, std::min(sizeof buffer, readLimit - contents.size())); });
      if (n < 0) e = DosErrorFromErrno(errno);
      if (n <= 0) break;
      contents.append(buffer, static_cast<size_t>(n));
    }
    calls_->Close(fd);
  } else if (errno != ENOENT) {
    e = DosErrorFromErrno(errno);
  }
  if (!e) e = ReplaceFile(dosName, change(found ? &contents : nullptr), "", replaced);
  if (folder >= 0) calls_->Close(folder);
  return e;
}

int DosFiles::SiblingPath(const std::string& dosName, const std::string& extension, std::string& hostPath,
                          bool& exists) const {
  std::string path;
  bool fileExists = false;
  if (int e = Walk(dosName, false, path, fileExists)) return e;
  const std::string target = FollowLink(path);
  if (target == path) {
    // No link: the sibling is the DOS name with the other extension, found
    // or created as the program spells it.
    const size_t slash = dosName.find_last_of("\\/:");
    const size_t dot = dosName.rfind('.');
    const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? dosName.substr(0, dot)
                                 : dosName;
    return Walk(base + "." + extension, false, hostPath, exists);
  }
  // A link: the sibling of the file it names, in that file's folder.
  const std::string dir = Parent(target);
  const std::string stem = SplitExtension(Leaf(target)).first;
  const std::string name = stem + "." + extension;
  std::string match;
  if (int e = FindNoCase(dir, name, match)) return e;
  exists = !match.empty();
  hostPath = Join(dir, exists ? match : name);
  return err::None;
}

int DosFiles::OpenSibling(int channel, const std::string& dosName, const std::string& tempExtension) {
  if (channel < 1 || channel > Channels) return err::BadFileNumber;
  Close(channel);
  std::string file, temp;
  bool exists = false, tempExists = false;
  if (int e = Walk(dosName, false, file, exists)) return e;
  if (!exists) return err::FileNotFound;
  if (int e = SiblingPath(dosName, tempExtension, temp, tempExists)) return e;
  if (tempExists && Retry([&] { return calls_->Unlink(temp.c_str()); }) != 0 && errno != ENOENT)
    return DosErrorFromErrno(errno);
  // The permission bits of the file from the start, so that no other user can
  // open a private directory's new copy while it is written.
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (int e = OpenHost(channel, temp, FileMode::Output, 128, st.st_mode & 0777)) return e;
  if (Retry([&] { return calls_->Fchmod(At(channel).fd, st.st_mode & 07777); }) != 0) {
    const int e = DosErrorFromErrno(errno);
    Close(channel);
    Retry([&] { return calls_->Unlink(temp.c_str()); });
    return e;
  }
  return err::None;
}

int DosFiles::RemoveSibling(const std::string& dosName, const std::string& extension) {
  std::string path;
  bool exists = false;
  if (int e = SiblingPath(dosName, extension, path, exists)) return e;
  if (!exists) return err::FileNotFound;
  if (Retry([&] { return calls_->Unlink(path.c_str()); }) != 0) return DosErrorFromErrno(errno);
  return err::None;
}

int DosFiles::ReplaceFromSibling(const std::string& dosName, const std::string& tempExtension,
                                 const std::string& backupExtension, bool& replaced) {
  replaced = false;
  std::string file, temp, backup;
  bool exists = false, tempExists = false, backupExists = false;
  if (int e = Walk(dosName, false, file, exists)) return e;
  if (!exists) return err::FileNotFound;
  file = FollowLink(file);
  if (int e = SiblingPath(dosName, tempExtension, temp, tempExists)) return e;
  if (!tempExists) return err::FileNotFound;
  if (int e = SiblingPath(dosName, backupExtension, backup, backupExists)) return e;
  return ReplaceHost(file, temp, backup, replaced);
}
