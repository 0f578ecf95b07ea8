// The five channels of DosFiles: opening a file in a mode, records, text
// input and output, syncs, and the whole-text append of the call log.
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

namespace {
constexpr int kMaxRecordLength = 32767;
}  // namespace

// --- channels ---

DosFiles::Channel& DosFiles::At(int channel) { return channels_[channel]; }

int DosFiles::CheckOpen(int channel) const {
  if (channel < 1 || channel > Channels || channels_[channel].fd < 0) return err::BadFileNumber;
  return err::None;
}

bool DosFiles::IsOpen(int channel) const { return CheckOpen(channel) == err::None; }

int DosFiles::Open(int channel, const std::string& dosName, FileMode mode, int recordLength) {
  if (channel < 1 || channel > Channels) return err::BadFileNumber;
  Close(channel);
  if ((mode == FileMode::Random || mode == FileMode::RandomRead) &&
      (recordLength < 1 || recordLength > kMaxRecordLength))
    return err::IllegalFunctionCall;

  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  const int e = OpenHost(channel, path, mode, recordLength, 0666);
  // A file the open created before it failed goes again.
  if (e && !exists && mode != FileMode::Input && mode != FileMode::RandomRead) calls_->Unlink(path.c_str());
  return e;
}

int DosFiles::OpenHost(int channel, const std::string& path, FileMode mode, int recordLength, mode_t perms) {
  // Non-blocking so that a FIFO cannot hang the open; it is refused below.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case FileMode::Input: flags |= O_RDONLY; break;
    case FileMode::Output: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case FileMode::Random: flags |= O_RDWR | O_CREAT; break;
    case FileMode::RandomRead: flags |= O_RDONLY; break;
  }
  const int fd = Retry([&] { return calls_->Open(path.c_str(), flags, perms); });
  if (fd < 0) return DosErrorFromErrno(errno, mode == FileMode::Input || mode == FileMode::RandomRead);

  struct stat st;
  if (calls_->Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    calls_->Close(fd);
    return err::PathFileAccessError;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  Channel& c = At(channel);
  c.fd = fd;
  c.mode = mode;
  c.recordLength = mode == FileMode::Random || mode == FileMode::RandomRead ? recordLength : 128;
  c.hostPath = path;
  c.writeError = 0;
  return err::None;
}

int DosFiles::Close(int channel) {
  if (channel < 1 || channel > Channels) return err::BadFileNumber;
  Channel& c = At(channel);
  if (c.fd < 0) return err::None;
  const int fd = std::exchange(c.fd, -1);
  c.hostPath.clear();
  return CloseFd(fd);
}

void DosFiles::CloseAll() {
  for (int ch = 1; ch <= Channels; ++ch) Close(ch);
}

int DosFiles::GetRecord(int channel, int64_t record, std::string& bytes) {
  return GetRecords(channel, record, 1, bytes);
}

int DosFiles::GetRecords(int channel, int64_t first, int64_t count, std::string& bytes) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode != FileMode::Random && c.mode != FileMode::RandomRead) return err::BadFileMode;
  const int64_t limit = INT64_MAX / c.recordLength;
  if (first < 1 || count < 1 || first - 1 > limit - count) return err::BadRecordNumber;
  const off_t offset = (first - 1) * c.recordLength;

  const size_t length = static_cast<size_t>(count * c.recordLength);
  // The buffer keeps its bytes from the last read: only what the file does
  // not fill is zeroed.
  bytes.resize(length);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        Retry([&] { return calls_->Pread(c.fd, bytes.data() + got, bytes.size() - got, offset + got); });
    if (n < 0) {
      bytes.assign(length, '\0');
      return DosErrorFromErrno(errno);
    }
    if (n == 0) break;  // the end of the file: the rest is zero
    got += n;
  }
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), '\0');
  return err::None;
}

int DosFiles::PutRecord(int channel, int64_t record, const std::string& bytes) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode == FileMode::RandomRead) return err::PermissionDenied;
  if (c.mode != FileMode::Random) return err::BadFileMode;
  if (record < 1 || record - 1 > INT64_MAX / c.recordLength) return err::BadRecordNumber;
  if (bytes.size() > static_cast<size_t>(c.recordLength)) return err::FieldOverflow;

  std::string full = bytes;
  full.resize(c.recordLength, '\0');
  int e = err::None;
  if (calls_->Lseek(c.fd, (record - 1) * c.recordLength, SEEK_SET) < 0) {
    e = DosErrorFromErrno(errno);
  } else if ((e = WriteAll(c.fd, full)) == err::None) {
    if (Retry([&] { return calls_->Fdatasync(c.fd); }) != 0) e = DosErrorFromErrno(errno);
  }
  if (e && !c.writeError) c.writeError = e;
  return e;
}

int DosFiles::Length(int channel, int64_t& bytes) {
  if (int e = CheckOpen(channel)) return e;
  struct stat st;
  if (calls_->Fstat(At(channel).fd, &st) != 0) return DosErrorFromErrno(errno);
  bytes = st.st_size;
  return err::None;
}

int DosFiles::Truncate(int channel, int64_t bytes) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode == FileMode::RandomRead) return err::PermissionDenied;
  if (c.mode != FileMode::Random) return err::BadFileMode;
  if (bytes < 0) return err::IllegalFunctionCall;
  if (Retry([&] { return calls_->Ftruncate(c.fd, bytes); }) != 0) return DosErrorFromErrno(errno);
  if (Retry([&] { return calls_->Fdatasync(c.fd); }) != 0) return DosErrorFromErrno(errno);
  return err::None;
}

int DosFiles::ReadAll(int channel, std::string& contents) {
  return ReadAll(channel, contents, std::string::npos);
}

int DosFiles::ReadAll(int channel, std::string& contents, size_t limit) {
  contents.clear();
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode != FileMode::Input) return err::BadFileMode;
  char buffer[65536];
  while (contents.size() < limit) {
    const size_t want = std::min(sizeof buffer, limit - contents.size());
    const ssize_t n = Retry([&] { return calls_->Read(c.fd, buffer, want); });
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
    contents.append(buffer, n);
  }
  return err::None;
}

int DosFiles::Write(int channel, const std::string& bytes) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode != FileMode::Output && c.mode != FileMode::Append) return err::BadFileMode;
  const int e = WriteAll(c.fd, bytes);
  if (e && !c.writeError) c.writeError = e;
  return e;
}

int DosFiles::Sync(int channel) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.writeError) return c.writeError;
  const int e = FsyncFd(c.fd);
  if (e) c.writeError = e;
  return e;
}

namespace {
// Holds an exclusive lock of an open file until it goes out of scope.
class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) { locked_ = Retry([&] { return ::flock(fd_, LOCK_EX); }) == 0; }
  ~FileLock() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

constexpr char kDosEndOfFile = 26;

// True when the file's last byte is the DOS end-of-file mark. The append
// channel cannot read, so the file is looked at through a reading descriptor
// of its own; a file that cannot be read has no mark as far as we know.
bool EndsWithDosMark(const std::string& hostPath, off_t length) {
  if (length < 1) return false;
  const int fd = Retry([&] { return ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return false;
  char last = 0;
  const bool mark = Retry([&] { return ::pread(fd, &last, 1, length - 1); }) == 1 && last == kDosEndOfFile;
  ::close(fd);
  return mark;
}
}  // namespace

int DosFiles::AppendWhole(int channel, const std::string& text, const std::string& headerIfEmpty) {
  if (int e = CheckOpen(channel)) return e;
  Channel& c = At(channel);
  if (c.mode != FileMode::Append) return err::BadFileMode;
  // A file that another program removed while this one waited for its lock
  // (an empty file whose first append failed, see below) is opened again.
  constexpr int kReopens = 3;
  for (int n = 0;; ++n) {
    FileLock lock(c.fd);
    if (!lock.Locked()) return DosErrorFromErrno(errno);
    struct stat st;
    if (::fstat(c.fd, &st) != 0) return DosErrorFromErrno(errno);
    if (st.st_nlink == 0 && n < kReopens) {
      const int fd = Retry([&] {
        return calls_->Open(c.hostPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666);
      });
      if (fd < 0) return DosErrorFromErrno(errno);
      calls_->Close(std::exchange(c.fd, fd));
      continue;
    }
    off_t before = st.st_size;
    if (EndsWithDosMark(c.hostPath, before)) {
      if (Retry([&] { return ::ftruncate(c.fd, before - 1); }) != 0) return DosErrorFromErrno(errno);
      --before;
    }
    const std::string whole = before == 0 ? headerIfEmpty + text : text;
    int e = WriteAll(c.fd, whole);
    if (e == err::None && Retry([&] { return calls_->Fdatasync(c.fd); }) != 0) e = DosErrorFromErrno(errno);
    if (e != err::None) {
      // The file as it was; a cut that fails too leaves the error as the answer.
      Retry([&] { return ::ftruncate(c.fd, before); });
      // A file that was empty and waited for its header goes again, so that a
      // failed first append leaves no empty file behind. Only the file still
      // under that name is removed, under the lock.
      struct stat there;
      if (before == 0 && !headerIfEmpty.empty() && ::stat(c.hostPath.c_str(), &there) == 0 && SameFile(st, there) &&
          there.st_size == 0)
        Retry([&] { return calls_->Unlink(c.hostPath.c_str()); });
      if (!c.writeError) c.writeError = static_cast<int16_t>(e);
    }
    return e;
  }
}

