// DOS file names and channels over the host's file system: the drive map, the
// resolver that finds each component case-insensitively, the five channels,
// the safe replacement of a whole file and the wildcard search.
#include "platform/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "formats/text.h"
#include "platform/errors.h"

// --- the host calls, passed straight through ---

int HostFileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t HostFileCalls::Read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t HostFileCalls::Pread(int fd, void* data, size_t size, off_t offset) {
  return ::pread(fd, data, size, offset);
}
off_t HostFileCalls::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int HostFileCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int HostFileCalls::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int HostFileCalls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int HostFileCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
ssize_t HostFileCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int HostFileCalls::Fsync(int fd) { return ::fsync(fd); }
int HostFileCalls::Fdatasync(int fd) { return ::fdatasync(fd); }
int HostFileCalls::Close(int fd) { return ::close(fd); }
int HostFileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int HostFileCalls::Link(const char* from, const char* to) { return ::link(from, to); }
int HostFileCalls::Unlink(const char* path) { return ::unlink(path); }
int HostFileCalls::Chmod(const char* path, mode_t mode) { return ::chmod(path, mode); }

namespace {
constexpr int kMaxRecordLength = 32767;
constexpr size_t kMaxComponent = NAME_MAX;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }


bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when `path` is `root` or lies below it.
bool Within(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// An absolute host directory without "." or ".." components, doubled slashes
// or a trailing slash; relative ones are taken from the process's directory.
std::string NormalHostDir(const std::string& dir) {
  std::string full = dir;
  if (full.empty() || full[0] != '/') {
    char buffer[PATH_MAX];
    std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
    full = cwd + "/" + full;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= full.size()) {
    size_t next = full.find('/', pos);
    if (next == std::string::npos) next = full.size();
    std::string part = full.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// The file a symbolic link names, links on the way followed; the path itself
// when it is no link (or names nothing yet).
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// True when both paths name the same file.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` whose name equals `name` but for case; when several do,
// the first in byte order, so the choice does not depend on directory order.
// Answers 0 with an empty `match` when there is none, or the error of reading
// the directory.
int FindNoCase(const std::string& dir, const std::string& name, std::string& match) {
  match.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return DosErrorFromErrno(errno, false);
  while (const dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    if (EqualNoCase(entry, name) && (match.empty() || entry < match)) match = entry;
  }
  ::closedir(d);
  return 0;
}

// True when a host name can be written as a DOS name that leads back to it:
// no separator, drive colon, wildcard or control byte.
bool Addressable(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '*' || c == '?') return false;
  return true;
}

// Records which entry of a folder the resolver takes for the upper-cased
// form of `name`: the entry of exactly that spelling, else the first of the
// case-insensitive matches in byte order.
void NoteReached(std::map<std::string, std::string>& reached, const std::string& name) {
  const std::string upper = Upper(name);
  auto [it, added] = reached.emplace(upper, name);
  if (added || it->second == upper) return;
  if (name == upper || name < it->second) it->second = name;
}

// A file name split at its last dot into name and extension; a leading dot
// belongs to the name.
std::pair<std::string, std::string> SplitExtension(const std::string& s) {
  size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0) return {s, ""};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// One part (name or extension) against its pattern: "*" takes any run of
// characters, "?" one character or, at the end of the part, none (so "AB?"
// matches "AB" as it did on DOS).
bool MatchPart(const std::string& pattern, const std::string& text) {
  const size_t p = pattern.size(), t = text.size();
  // row[j]: the pattern from i on matches the text from j on.
  std::vector<char> next(t + 1, 0), row(t + 1, 0);
  next[t] = 1;
  for (size_t i = p; i-- > 0;) {
    const char pc = pattern[i];
    for (size_t j = t + 1; j-- > 0;) {
      bool m = false;
      if (pc == '*') {
        m = next[j] || (j < t && row[j + 1]);
      } else if (pc == '?') {
        m = j < t ? next[j + 1] : next[j];
      } else {
        m = j < t && UpperChar(pc) == UpperChar(text[j]) && next[j + 1];
      }
      row[j] = m;
    }
    std::swap(next, row);
  }
  return next[0];
}

// Repeats a host call that an arriving signal interrupted.
template <typename F>
auto Retry(F call) {
  decltype(call()) r;
  do r = call();
  while (r < 0 && errno == EINTR);
  return r;
}
}  // namespace

int16_t DosErrorFromErrno(int e, bool lastComponent) {
  switch (e) {
    case 0: return err::None;
    case ENOENT: return lastComponent ? err::FileNotFound : err::PathNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EBADF: return err::BadFileNumber;
    case EIO: return err::DeviceIOError;
    case EEXIST: return err::FileAlreadyExists;
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ: return err::BadFileName;
    case EMFILE:
    case ENFILE: return err::TooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return err::DiskNotReady;
    default: return err::PathFileAccessError;  // EISDIR and anything else
  }
}

bool DosWildcardMatch(const std::string& pattern, const std::string& name) {
  auto [patName, patExt] = SplitExtension(pattern);
  auto [name0, ext] = SplitExtension(name);
  return MatchPart(patName, name0) && MatchPart(patExt, ext);
}

// --- DosFiles ---

DosFiles::DosFiles() : calls_(std::make_shared<HostFileCalls>()) {
  drives_.emplace('C', "/");
  currentDir_ = NormalHostDir(".");
}

DosFiles::~DosFiles() {
  CloseAll();
  UnlockFile();
}

void DosFiles::SetHostCalls(std::shared_ptr<HostFileCalls> calls) {
  calls_ = calls ? std::move(calls) : std::make_shared<HostFileCalls>();
}

// "C=/,D=/mnt/usb": each entry maps a letter; "D=" unmaps D. Entries without a
// letter and "=" are skipped. Drives the text does not name keep their mapping,
// so C: stays the host root unless the text maps it elsewhere.
void DosFiles::SetDriveMap(const std::string& map) {
  size_t pos = 0;
  while (pos <= map.size()) {
    size_t comma = map.find(',', pos);
    if (comma == std::string::npos) comma = map.size();
    std::string entry = map.substr(pos, comma - pos);
    const size_t first = entry.find_first_not_of(" \t");
    const size_t last = entry.find_last_not_of(" \t");
    entry = first == std::string::npos ? "" : entry.substr(first, last - first + 1);
    if (entry.size() >= 2 && IsLetter(entry[0]) && entry[1] == '=') {
      std::string dir = entry.substr(2);
      if (dir.empty()) {
        drives_.erase(UpperChar(entry[0]));
      } else {
        drives_[UpperChar(entry[0])] = NormalHostDir(dir);
      }
    }
    pos = comma + 1;
  }
  ChooseCurrentDrive();
}

void DosFiles::MapDrive(char letter, const std::string& hostDir) {
  if (!IsLetter(letter)) return;
  drives_[UpperChar(letter)] = NormalHostDir(hostDir);
  ChooseCurrentDrive();
}

void DosFiles::SetCurrentDirectory(const std::string& hostDir) {
  currentDir_ = NormalHostDir(hostDir);
  ChooseCurrentDrive();
}

// The current drive is the one whose host directory is the deepest that holds
// the current directory; when none does, the drive stays as it was.
void DosFiles::ChooseCurrentDrive() {
  size_t best = 0;
  bool found = false;
  for (const auto& [letter, root] : drives_) {
    if (Within(currentDir_, root) && (!found || root.size() > best)) {
      currentDrive_ = letter;
      best = root.size();
      found = true;
    }
  }
}

int DosFiles::Resolve(const std::string& dosName, std::string& hostPath) const {
  bool exists = false;
  return Walk(dosName, false, hostPath, exists);
}

int DosFiles::Walk(const std::string& dosName, bool directory, std::string& hostPath,
                   bool& exists) const {
  exists = false;
  hostPath.clear();
  if (dosName.find('\0') != std::string::npos) return err::BadFileName;

  size_t pos = 0;
  char drive = 0;
  if (dosName.size() >= 2 && dosName[1] == ':' && IsLetter(dosName[0])) {
    drive = UpperChar(dosName[0]);
    pos = 2;
  }
  const bool rooted = pos < dosName.size() && IsSeparator(dosName[pos]);
  const char d = drive ? drive : currentDrive_;
  auto mapped = drives_.find(d);
  if (drive && mapped == drives_.end()) return err::DiskNotReady;

  // Where the name starts, and how far ".." may climb.
  std::string cur, floor;
  const bool inCurrent = mapped != drives_.end() && Within(currentDir_, mapped->second);
  if (!rooted && (!drive || (drive == currentDrive_ && inCurrent))) {
    cur = currentDir_;
    floor = inCurrent ? mapped->second : "/";
    if (!IsDirectory(cur)) return err::PathNotFound;
  } else {
    if (mapped == drives_.end()) return err::DiskNotReady;
    cur = floor = mapped->second;
    if (!IsDirectory(cur)) return err::DiskNotReady;
  }

  std::vector<std::string> parts;
  while (pos < dosName.size()) {
    size_t next = pos;
    while (next < dosName.size() && !IsSeparator(dosName[next])) ++next;
    if (next > pos) parts.push_back(dosName.substr(pos, next - pos));
    pos = next + 1;
  }
  if (parts.empty() && !directory) return err::BadFileName;

  exists = true;  // so far every step named an existing directory
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      if (cur != floor) cur = Parent(cur);
      continue;
    }
    if (part.size() > kMaxComponent || part.find_first_of("*?") != std::string::npos)
      return err::BadFileName;

    std::string next = Join(cur, part);
    struct stat st;
    if (::stat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return DosErrorFromErrno(errno, last && !directory);
      std::string match;
      if (int e = FindNoCase(cur, part, match)) return e;
      if (match.empty()) {
        if (last && !directory) {  // a file about to be created
          hostPath = next;
          exists = false;
          return err::None;
        }
        return err::PathNotFound;
      }
      next = Join(cur, match);
    }
    if ((!last || directory) && !IsDirectory(next)) return err::PathNotFound;
    cur = next;
  }
  hostPath = cur;
  return err::None;
}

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
  bytes.assign(length, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n =
        Retry([&] { return calls_->Pread(c.fd, bytes.data() + got, bytes.size() - got, offset + got); });
    if (n < 0) {
      bytes.assign(length, '\0');
      return DosErrorFromErrno(errno);
    }
    if (n == 0) break;  // the end of the file: the rest stays zero
    got += n;
  }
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
  FileLock lock(c.fd);
  if (!lock.Locked()) return DosErrorFromErrno(errno);
  struct stat st;
  if (::fstat(c.fd, &st) != 0) return DosErrorFromErrno(errno);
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
    if (!c.writeError) c.writeError = static_cast<int16_t>(e);
  }
  return e;
}

// --- host helpers, every change through the host calls ---

// Writes every byte: a short write is continued, an interrupted one repeated.
int DosFiles::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        Retry([&] { return calls_->Write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return err::DiskFull;  // the file system takes nothing more
    done += n;
  }
  return err::None;
}

// One fsync; only an interrupted call is repeated, never a failed one.
int DosFiles::FsyncFd(int fd) {
  return Retry([&] { return calls_->Fsync(fd); }) != 0 ? DosErrorFromErrno(errno) : err::None;
}

// Closes once: on Linux the descriptor is gone even when close fails, so it is
// never closed again. An interrupted close has closed it too.
int DosFiles::CloseFd(int fd) {
  if (calls_->Close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return err::None;
}

// Makes the entries of a directory durable (a rename into it, a new file). A
// file system that cannot sync a directory answers EINVAL; that is no failure.
int DosFiles::SyncHostDirectory(const std::string& hostDir) {
  const int fd = Retry([&] { return calls_->Open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (fd < 0) return DosErrorFromErrno(errno, false);
  int e = err::None;
  if (Retry([&] { return calls_->Fsync(fd); }) != 0 && errno != EINVAL) e = DosErrorFromErrno(errno);
  const int closed = CloseFd(fd);
  return e ? e : closed;
}

// --- whole files ---

int DosFiles::Remove(const std::string& dosName) {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  if (!exists) return err::FileNotFound;
  if (IsDirectory(path)) return err::PathFileAccessError;
  if (Retry([&] { return calls_->Unlink(path.c_str()); }) != 0) return DosErrorFromErrno(errno);
  return err::None;
}

int DosFiles::WalkPair(const std::string& from, const std::string& to, std::string& fromPath,
                       std::string& toPath, bool& toExists) const {
  bool fromExists = false;
  if (int e = Walk(from, false, fromPath, fromExists)) return e;
  if (!fromExists) return err::FileNotFound;
  return Walk(to, false, toPath, toExists);
}

int DosFiles::Rename(const std::string& from, const std::string& to, bool replace) {
  std::string fromPath, toPath;
  bool toExists = false;
  if (int e = WalkPair(from, to, fromPath, toPath, toExists)) return e;
  if (toExists) {
    struct stat a, b;
    if (toPath == fromPath ||
        (::stat(fromPath.c_str(), &a) == 0 && ::stat(toPath.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino))
      return err::None;
    if (!replace) return err::FileAlreadyExists;
  }
  return RenameHost(fromPath, toPath);
}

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

int DosFiles::LinkOrCopy(const std::string& from, const std::string& to) {
  std::string fromPath, toPath;
  bool toExists = false;
  if (int e = WalkPair(from, to, fromPath, toPath, toExists)) return e;
  if (toExists) return err::FileAlreadyExists;
  return LinkOrCopyHost(fromPath, toPath);
}

int DosFiles::LinkOrCopyHost(const std::string& fromPath, const std::string& toPath) {
  if (Retry([&] { return calls_->Link(fromPath.c_str(), toPath.c_str()); }) == 0) return err::None;
  switch (errno) {
    case EPERM:  // vfat and other file systems without hard links
    case EXDEV:
    case EMLINK:
    case EOPNOTSUPP:
    case ENOSYS: return CopyFile(fromPath, toPath);
    default: return DosErrorFromErrno(errno);
  }
}

// A copy under a new name, synced; on failure the new name is removed again.
int DosFiles::CopyFile(const std::string& fromPath, const std::string& toPath) {
  const int in = Retry([&] { return calls_->Open(fromPath.c_str(), O_RDONLY | O_CLOEXEC, 0); });
  if (in < 0) return DosErrorFromErrno(errno);
  struct stat st;
  const mode_t mode = calls_->Fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0666;
  const int out = Retry(
      [&] { return calls_->Open(toPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
  if (out < 0) {
    const int e = DosErrorFromErrno(errno);
    calls_->Close(in);
    return e;
  }
  int e = err::None;
  char buffer[65536];
  for (;;) {
    const ssize_t n = Retry([&] { return calls_->Read(in, buffer, sizeof buffer); });
    if (n < 0) e = DosErrorFromErrno(errno);
    if (n <= 0) break;
    if ((e = WriteAll(out, std::string(buffer, n)))) break;
  }
  calls_->Close(in);
  if (!e) e = FsyncFd(out);
  const int closed = CloseFd(out);
  if (!e) e = closed;
  if (e) Retry([&] { return calls_->Unlink(toPath.c_str()); });
  return e;
}

int DosFiles::CopyPermissions(const std::string& fromDosName, const std::string& toDosName) {
  std::string fromPath, toPath;
  bool toExists = false;
  if (int e = WalkPair(fromDosName, toDosName, fromPath, toPath, toExists)) return e;
  if (!toExists) return err::FileNotFound;
  struct stat from, to;
  if (::stat(fromPath.c_str(), &from) != 0 || ::stat(toPath.c_str(), &to) != 0) return DosErrorFromErrno(errno);
  const mode_t bits = from.st_mode & 07777;
  if ((to.st_mode & 07777) == bits) return err::None;
  if (Retry([&] { return calls_->Chmod(toPath.c_str(), bits); }) != 0) return DosErrorFromErrno(errno);
  return err::None;
}

int DosFiles::SyncDirectoryOf(const std::string& dosName) {
  std::string path;
  bool exists = false;
  if (int e = Walk(dosName, false, path, exists)) return e;
  return SyncHostDirectory(Parent(path));
}

bool DosFiles::Exists(const std::string& dosName) const {
  std::string path;
  bool exists = false;
  if (Walk(dosName, false, path, exists) || !exists) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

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

int DosFiles::FindFiles(const std::string& pattern, int attributes,
                        std::vector<FoundFile>& found) const {
  found.clear();
  const size_t start = (pattern.size() >= 2 && pattern[1] == ':' && IsLetter(pattern[0])) ? 2 : 0;
  const size_t sep = pattern.find_last_of("\\/");
  const size_t split = (sep == std::string::npos || sep < start) ? start : sep + 1;
  const std::string dirPart = pattern.substr(0, split);
  const std::string namePattern = pattern.substr(split);

  std::string dir;
  bool exists = false;
  if (int e = Walk(dirPart, true, dir, exists)) return e;
  if (namePattern.empty()) return err::None;

  DIR* d = ::opendir(dir.c_str());
  if (!d) return DosErrorFromErrno(errno, false);
  std::vector<std::pair<FoundFile, std::string>> hits;  // with the host name for ties
  std::map<std::string, std::string> reached;  // upper-cased name -> the entry the resolver takes
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    NoteReached(reached, name);
    if (!Addressable(name)) continue;
    const bool hidden = name[0] == '.';
    if (hidden && !(attributes & 0x02)) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), name.c_str(), &st, 0) != 0) continue;  // a dangling link
    const bool isDir = S_ISDIR(st.st_mode);
    if (isDir ? !(attributes & 0x10) : !S_ISREG(st.st_mode)) continue;
    if (!DosWildcardMatch(namePattern, name)) continue;
    FoundFile f;
    f.name = Upper(name);
    f.attributes = static_cast<uint8_t>((isDir ? 0x10 : 0x20) | (hidden ? 0x02 : 0) |
                                        ((st.st_mode & 0222) == 0 ? 0x01 : 0));
    f.size = isDir ? 0 : st.st_size;
    hits.emplace_back(std::move(f), name);
  }
  ::closedir(d);
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return a.first.name != b.first.name ? a.first.name < b.first.name : a.second < b.second;
  });
  // Of names that differ only in case, the listed name opens one: only that
  // one is listed, so that the file chosen is the file opened.
  for (auto& h : hits)
    if (reached[h.first.name] == h.second) found.push_back(std::move(h.first));
  return err::None;
}
