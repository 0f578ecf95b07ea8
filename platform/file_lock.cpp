// The lock of a file that a program holds while it has the file loaded or
// rewrites it, how a rename keeps the lock with the file's name, who holds a
// lock another program took, and the stamps that tell whether a file was
// replaced under its name.
#include "platform/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include "platform/errors.h"
#include "platform/host_paths.h"

using namespace hostpath;

int DosFiles::LockAt(const std::string& hostPath) const {
  struct stat there;
  if (lockFds_.empty() || ::stat(hostPath.c_str(), &there) != 0) return -1;
  for (int fd : lockFds_) {
    struct stat held;
    if (calls_->Fstat(fd, &held) == 0 && SameFile(held, there)) return fd;
  }
  return -1;
}

int DosFiles::RenameHost(const std::string& fromPath, const std::string& toPath) {
  // The incoming file is locked before it takes the locked name, so that no
  // other program can take the name's lock between the rename and a reload.
  int incoming = -1;
  const int held = LockAt(toPath);
  if (held >= 0) {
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
    std::replace(lockFds_.begin(), lockFds_.end(), held, incoming);
    calls_->Close(held);
  }
  return err::None;
}

int DosFiles::LockFile(const std::string& dosName, LockHolder* holder) { return TakeLock(dosName, false, holder); }

int DosFiles::LockFileToo(const std::string& dosName, LockHolder* holder) { return TakeLock(dosName, true, holder); }

int DosFiles::TakeLock(const std::string& dosName, bool keepOthers, LockHolder* holder) {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  if (!exists) return err::FileNotFound;
  if (const int fd = LockAt(path); fd >= 0) {
    if (!keepOthers) {
      for (int other : lockFds_)
        if (other != fd) calls_->Close(other);
      lockFds_.assign(1, fd);
    }
    return err::None;
  }
  if (!keepOthers) UnlockFile();
  // The file at the name may be replaced between the open and the lock (by
  // the program holding it); the lock counts only when it is on the file the
  // name holds afterwards.
  constexpr int kTries = 10;
  for (int n = 0; n < kTries; ++n) {
    const int fd = Retry([&] { return calls_->Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0); });
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat locked, there;
    if (Retry([&] { return calls_->Flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int e = errno;
      // A file system without locks: the program works as it did without them.
      if (e != EWOULDBLOCK) {
        calls_->Close(fd);
        return err::None;
      }
      // The holder may be replacing the file this moment, or letting it go:
      // the lock is asked again of the file the name holds then, and the
      // holder named only when it still holds it.
      const LockHolder who = HolderOfLock(fd);
      const bool same = calls_->Fstat(fd, &locked) == 0 && ::stat(path.c_str(), &there) == 0 && SameFile(locked, there);
      calls_->Close(fd);
      if ((!same || who.pid == 0) && n + 1 < kTries) continue;
      if (holder != nullptr) *holder = who;
      return err::PermissionDenied;
    }
    if (calls_->Fstat(fd, &locked) == 0 && ::stat(path.c_str(), &there) == 0 && SameFile(locked, there)) {
      lockFds_.push_back(fd);
      return err::None;
    }
    calls_->Close(fd);
  }
  return err::PermissionDenied;
}

void DosFiles::UnlockFile() {
  for (int fd : lockFds_) calls_->Close(fd);
  lockFds_.clear();
}

bool DosFiles::HoldsLock(const std::string& dosName) const {
  std::string path;
  bool exists = false;
  return Walk(dosName, false, path, exists) == 0 && exists && LockedAt(path);
}

namespace {
FileStamp StampOfStat(const struct stat& st) {
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size)};
}
}  // namespace

int DosFiles::Stamp(int channel, FileStamp& stamp) {
  if (int e = CheckOpen(channel)) return e;
  struct stat st;
  if (calls_->Fstat(At(channel).fd, &st) != 0) return DosErrorFromErrno(errno);
  stamp = StampOfStat(st);
  return err::None;
}

int DosFiles::StampOf(const std::string& dosName, FileStamp& stamp) const {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  struct stat st;
  if (!exists || ::stat(path.c_str(), &st) != 0) return err::FileNotFound;
  stamp = StampOfStat(st);
  return err::None;
}

// The host's table of locks (/proc/locks) names, for each lock, the process
// that took it and the file by device and inode: "1: FLOCK  ADVISORY  WRITE
// 4711 08:01:123456 0 EOF". Waiting requests ("1: -> FLOCK ...") are not held.
LockHolder HolderOfLock(int fd) {
  LockHolder holder;
  struct stat st;
  if (::fstat(fd, &st) != 0) return holder;
  std::ifstream locks("/proc/locks");
  std::string line;
  int byInode = 0, candidates = 0;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, file;
    int pid = 0;
    if (!(words >> number >> kind) || kind == "->" || kind != "FLOCK") continue;
    if (!(words >> advisory >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 || inode != st.st_ino) continue;
    // Some file systems (overlays, subvolumes) show another device than stat
    // gives: a lone lock on the inode is taken when no device matches.
    if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev)) {
      holder.pid = pid;
      candidates = 1;
      byInode = 0;
      break;
    }
    byInode = pid;
    ++candidates;
  }
  if (holder.pid == 0 && candidates == 1) holder.pid = byInode;
  if (holder.pid > 0) {
    std::ifstream comm("/proc/" + std::to_string(holder.pid) + "/comm");
    std::getline(comm, holder.program);
  }
  return holder;
}

std::string HolderText(const LockHolder& holder) {
  if (holder.pid <= 0) return "another program";
  const std::string process = "process " + std::to_string(holder.pid);
  return holder.program.empty() ? process : holder.program + " (" + process + ")";
}

int LockForChange(DosFiles& files, const std::string& dosName, const std::string& shownName, std::string& message) {
  LockHolder holder;
  const int e = files.LockFileToo(dosName, &holder);
  if (e == err::None || e == err::FileNotFound) return err::None;
  message = e == err::PermissionDenied ? shownName + " is in use by " + HolderText(holder)
                                       : shownName + ": cannot be locked: " + err::Name(e);
  return e;
}
