// DOS file names over the host's file system: the host calls, the drive map,
// the resolver that finds each component case-insensitively, the operations
// on whole files by name and the wildcard search. The channels, the lock and
// the replacement of whole files are in file_channels.cpp, file_lock.cpp and
// file_replace.cpp.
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
#include "platform/host_paths.h"

using namespace hostpath;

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
constexpr size_t kMaxComponent = NAME_MAX;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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
