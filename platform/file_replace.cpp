// Whole-file replacement: a new file beside the old one renamed into its
// place, and the rewrite through a sibling file with a backup.
#include "platform/dos_files.h"

#include <algorithm>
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

using namespace hostpath;

int DosFiles::ReplaceFile(const std::string& dosName, const std::string& contents) {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  path = FollowLink(path);
  struct stat old;
  const bool hadOld = exists && ::stat(path.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) return err::PathFileAccessError;

  // The temporary file: hidden, beside the file, named after it and this
  // process. Created with 0666 so that the umask applies as to any new file.
  const std::string dir = Parent(path);
  const std::string stem = std::string(".").append(Leaf(path).substr(0, 200)).append(".tmp").append(std::to_string(::getpid()));
  std::string temp;
  int fd = -1;
  for (int n = 0; fd < 0 && n < 100; ++n) {
    temp = Join(dir, stem + "-" + std::to_string(n));
    fd = Retry([&] { return calls_->Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0 && errno != EEXIST) return DosErrorFromErrno(errno, false);
  }
  if (fd < 0) return err::FileAlreadyExists;
  if (hadOld) calls_->Fchmod(fd, old.st_mode & 07777);  // best effort; some file systems have no modes

  int e = WriteAll(fd, contents);
  if (!e) e = FsyncFd(fd);
  const int closed = CloseFd(fd);
  if (!e) e = closed;
  if (!e) e = RenameHost(temp, path);
  if (e) {
    Retry([&] { return calls_->Unlink(temp.c_str()); });
    return e;
  }
  return SyncHostDirectory(dir);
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
  if (backupExists && Retry([&] { return calls_->Unlink(backup.c_str()); }) != 0 && errno != ENOENT)
    return DosErrorFromErrno(errno);
  if (int e = LinkOrCopyHost(file, backup)) return e;
  if (int e = RenameHost(temp, file)) return e;
  replaced = true;
  return SyncHostDirectory(Parent(file));
}
