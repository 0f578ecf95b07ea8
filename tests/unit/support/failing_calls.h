#pragma once
// Host file calls that fail on demand, for the tests of every save path: the
// call of one kind numbered `failOn` (counted from 1) fails with `error`; a
// write may first write `partial` bytes and fail on the call after. Every
// call of each kind is counted, so a test can fail the 1st, 2nd ... Nth call
// in turn until the operation runs through without meeting the fault.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/dos_files.h"

class FailingCalls : public HostFileCalls {
 public:
  enum class Kind { Open, Read, Write, Fsync, Fdatasync, Close, Rename, Link, Unlink, Chmod, Fchmod, Lseek, Fstat, Ftruncate, Flock };
  static constexpr std::array<Kind, 15> AllKinds = {
      Kind::Open,   Kind::Read,  Kind::Write,  Kind::Fsync, Kind::Fdatasync,
      Kind::Close,  Kind::Rename, Kind::Link,  Kind::Unlink, Kind::Chmod,
      Kind::Fchmod, Kind::Lseek, Kind::Fstat,  Kind::Ftruncate, Kind::Flock};
  static const char* Name(Kind k) {
    static const char* const names[] = {"open",   "read",  "write", "fsync",  "fdatasync",
                                        "close",  "rename", "link", "unlink", "chmod",
                                        "fchmod", "lseek", "fstat", "ftruncate", "flock"};
    return names[static_cast<int>(k)];
  }

  FailingCalls(Kind kind, int failOn, int error, size_t partial = 0)
      : kind_(kind), failOn_(failOn), error_(error), partial_(partial) {}

  int Open(const char* path, int flags, mode_t mode) override {
    return Fails(Kind::Open) ? Fail() : HostFileCalls::Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* data, size_t size) override {
    return Fails(Kind::Read) ? Fail() : HostFileCalls::Read(fd, data, size);
  }
  ssize_t Pread(int fd, void* data, size_t size, off_t offset) override {
    return Fails(Kind::Read) ? Fail() : HostFileCalls::Pread(fd, data, size, offset);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (!Fails(Kind::Write)) return HostFileCalls::Write(fd, data, size);
    if (partial_ > 0) return HostFileCalls::Write(fd, data, std::min(size, std::exchange(partial_, 0)));
    return Fail();
  }
  int Fsync(int fd) override { return Fails(Kind::Fsync) ? Fail() : HostFileCalls::Fsync(fd); }
  int Fdatasync(int fd) override { return Fails(Kind::Fdatasync) ? Fail() : HostFileCalls::Fdatasync(fd); }
  int Close(int fd) override {
    if (!Fails(Kind::Close)) return HostFileCalls::Close(fd);
    HostFileCalls::Close(fd);  // as on Linux, the descriptor is gone all the same
    return Fail();
  }
  int Rename(const char* from, const char* to) override {
    return Fails(Kind::Rename) ? Fail() : HostFileCalls::Rename(from, to);
  }
  int Link(const char* from, const char* to) override {
    if (Fails(Kind::Link)) return Fail();
    if (noHardLinks) return errno = EPERM, -1;
    return HostFileCalls::Link(from, to);
  }
  int Unlink(const char* path) override { return Fails(Kind::Unlink) ? Fail() : HostFileCalls::Unlink(path); }
  int Chmod(const char* path, mode_t mode) override {
    return Fails(Kind::Chmod) ? Fail() : HostFileCalls::Chmod(path, mode);
  }
  int Fchmod(int fd, mode_t mode) override { return Fails(Kind::Fchmod) ? Fail() : HostFileCalls::Fchmod(fd, mode); }
  off_t Lseek(int fd, off_t offset, int whence) override {
    return Fails(Kind::Lseek) ? Fail() : HostFileCalls::Lseek(fd, offset, whence);
  }
  int Fstat(int fd, struct stat* st) override { return Fails(Kind::Fstat) ? Fail() : HostFileCalls::Fstat(fd, st); }
  int Ftruncate(int fd, off_t length) override {
    return Fails(Kind::Ftruncate) ? Fail() : HostFileCalls::Ftruncate(fd, length);
  }
  int Flock(int fd, int operation) override {
    return Fails(Kind::Flock) ? Fail() : HostFileCalls::Flock(fd, operation);
  }

  // True once the fault has been met.
  bool fired = false;
  // Every link is refused as on a file system without hard links.
  bool noHardLinks = false;

 private:
  // A partial write answers its bytes first and fails on the next call.
  bool Fails(Kind kind) {
    if (kind != kind_ || fired) return false;
    if (++seen_ < failOn_) return false;
    if (partial_ == 0) fired = true;
    return true;
  }
  int Fail() {
    errno = error_;
    return -1;
  }
  Kind kind_;
  int failOn_;
  int error_;
  size_t partial_;
  int seen_ = 0;
};
