// The lock of a file that a program holds while it has the file loaded or
// rewrites it, and how a rename keeps the lock with the file's name.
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

bool DosFiles::LockedAt(const std::string& hostPath) const {
  struct stat held, there;
  return lockFd_ >= 0 && calls_->Fstat(lockFd_, &held) == 0 && ::stat(hostPath.c_str(), &there) == 0 &&
         SameFile(held, there);
}

int DosFiles::RenameHost(const std::string& fromPath, const std::string& toPath) {
  // The incoming file is locked before it takes the locked name, so that no
  // other program can take the name's lock between the rename and a reload.
  int incoming = -1;
  if (LockedAt(toPath)) {
    incoming = Retry([&] { return calls_->Open(fromPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    if (incoming >= 0 && Retry([&] { return calls_->Flock(incoming, LOCK_EX | LOCK_NB); }) != 0) {
      calls_->Close(incoming);
      incoming = -1;
    }
  }
  if (Retry([&] { return calls_->Rename(fromPath.c_str(), toPath.c_str()); }) != 0) {
    const int e = DosErrorFromErrno(errno);
    if (incoming >= 0) calls_->Close(incoming);
    return e;
  }
  if (incoming >= 0) {
    UnlockFile();
    lockFd_ = incoming;
  }
  return err::None;
}

int DosFiles::LockFile(const std::string& dosName) {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  if (!exists) return err::FileNotFound;
  if (LockedAt(path)) return err::None;
  // The file at the name may be replaced between the open and the lock (by
  // the program holding it); the lock counts only when it is on the file the
  // name holds afterwards.
  constexpr int kTries = 10;
  for (int n = 0; n < kTries; ++n) {
    const int fd = Retry([&] { return calls_->Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0); });
    if (fd < 0) {
      const int e = DosErrorFromErrno(errno);
      UnlockFile();
      return e;
    }
    if (Retry([&] { return calls_->Flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int e = errno;
      calls_->Close(fd);
      UnlockFile();
      // A file system without locks: the program works as it did without them.
      return e == EWOULDBLOCK ? err::PermissionDenied : err::None;
    }
    struct stat locked, there;
    if (calls_->Fstat(fd, &locked) == 0 && ::stat(path.c_str(), &there) == 0 && SameFile(locked, there)) {
      UnlockFile();
      lockFd_ = fd;
      return err::None;
    }
    calls_->Close(fd);
  }
  UnlockFile();
  return err::PermissionDenied;
}

void DosFiles::UnlockFile() {
  if (lockFd_ < 0) return;
  calls_->Close(std::exchange(lockFd_, -1));
}

bool DosFiles::HoldsLock(const std::string& dosName) const {
  std::string path;
  bool exists = false;
  return Walk(dosName, false, path, exists) == 0 && exists && LockedAt(path);
}
