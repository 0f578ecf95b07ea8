// The PDF printers: each job run through telox-pdf, its PDF written to a
// temporary beside the file and put in place, or handed to the spooler.
#include "platform/linux/pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/errors.h"
#include "platform/host_paths.h"
#include "platform/temporaries.h"

namespace {

constexpr const char* FilterName = "telox-pdf";
constexpr const char* FilterVariable = "TELOXPDF";
constexpr int MostNumbers = 100000;  // "%n" numbers tried for one job
// EndJob waits in slices of this many seconds; the filter's own time-outs
// bound the whole wait.
constexpr double EndSlice = 1.0;

int FileError(int e) { return e == ENOSPC || e == EDQUOT ? err::OutOfPaper : err::DeviceFault; }

// The reason of a failed file job as the status line shows it.
std::string FileReason(int e, const std::string& path) { return std::string(std::strerror(e)) + ": " + path; }

bool Executable(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Syncs the folder, so that a name made in it stays: 0 or the errno.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return e;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names: the target of a symbolic link, so that replacing the
// file keeps the link.
std::string FileNamed(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string r = real;
  free(real);
  return r;
}

// Removes the temporaries that dead writers left in the folder.
void ClearDeadTemporaries(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  temporaries::RemoveDead(fd);
  ::close(fd);
}

}  // namespace

std::string NumberedPath(const std::string& path, int n) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == 'n') {
      out += std::to_string(n);
      ++i;
    } else if (path[i] == '%' && i + 1 < path.size() && path[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string FilterProgram(const std::function<std::string(const std::string&)>& env) {
  const std::string named = env(FilterVariable);
  if (!named.empty()) return Executable(named) ? named : std::string();
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    const std::string beside = hostpath::Join(FolderOf(std::string(self, static_cast<size_t>(n))), FilterName);
    if (Executable(beside)) return beside;
  }
  const std::string path = env("PATH");
  for (size_t start = 0; start <= path.size();) {
    const size_t colon = std::min(path.find(':', start), path.size());
    const std::string folder = path.substr(start, colon - start);
    const std::string candidate = hostpath::Join(folder.empty() ? "." : folder, FilterName);
    if (Executable(candidate)) return candidate;
    start = colon + 1;
  }
  return {};
}

PdfPrinter::PdfPrinter(Target target, std::string where, PageSetup setup, double timeoutSeconds)
    : target_(target), where_(std::move(where)), setup_(std::move(setup)), filter_("|", timeoutSeconds) {
  if (setup_.filter.empty()) {
    setup_.filter = FilterProgram([](const std::string& name) {
      const char* value = std::getenv(name.c_str());
      return std::string(value != nullptr ? value : "");
    });
  }
}

PdfPrinter::~PdfPrinter() { CancelJob(); }

int PdfPrinter::Fail(int error, std::string reason) {
  reason_ = std::move(reason);
  DropTemporary(true);
  return error;
}

std::string PdfPrinter::JobFile(bool& numbered) const {
  numbered = NumberedPath(where_, 0) != NumberedPath(where_, 1);
  return numbered ? NumberedPath(where_, nextNumber_) : FileNamed(NumberedPath(where_, 0));
}

int PdfPrinter::BeginJob() {
  reason_.clear();
  if (setup_.filter.empty()) return Fail(err::DeviceFault, std::string(FilterName) + " not found");
  std::vector<std::string> args = {setup_.filter};
  if (kind_.kind == PrintJobKind::Labels) args.insert(args.end(), {"--job", "labels:" + std::to_string(kind_.blockLines)});
  if (kind_.kind == PrintJobKind::Envelope)
    args.insert(args.end(), {"--job", "envelope:" + std::to_string(kind_.blockLines)});
  if (!setup_.labels.empty()) args.insert(args.end(), {"--labels", setup_.labels});
  if (!setup_.envelope.empty()) args.insert(args.end(), {"--envelope", setup_.envelope});
  if (target_ == Target::Spooler) args.push_back(where_.empty() ? "--spooler" : "--spooler=" + where_);
  filter_.RunProgram(std::move(args));
  filter_.SetOutput(-1);
  if (target_ == Target::Spooler) return 0;

  bool numbered = false;
  const std::string file = JobFile(numbered);
  // Only a file is replaced, never a device, a folder or a link to nothing.
  std::string what;
  if (!numbered && CheckOutputTarget(file, what) != 0) return Fail(err::DeviceFault, "Not a plain file: " + file);
  const std::string folder = FolderOf(file);
  ClearDeadTemporaries(folder);
  for (int n = 0;; ++n) {
    temp_ = hostpath::Join(folder, temporaries::NameFor(hostpath::Leaf(file), n));
    tempFd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (tempFd_ >= 0) break;
    const int e = errno;
    if (e == EEXIST && n < MostNumbers) continue;
    temp_.clear();
    return Fail(FileError(e), FileReason(e, file));
  }
  filter_.SetOutput(tempFd_);
  return 0;
}

int PdfPrinter::Write(const std::string& bytes) {
  if (!inJob_) {
    inJob_ = true;
    if (const int e = BeginJob()) return e;
  }
  if (!reason_.empty()) return err::DeviceFault;
  return filter_.Write(bytes);
}

int PdfPrinter::Send(double seconds) {
  if (!inJob_) return 0;
  if (!reason_.empty()) return err::DeviceFault;
  return filter_.Send(seconds);
}

int PdfPrinter::EndJobFor(double seconds) {
  if (!inJob_) return 0;
  if (!reason_.empty()) {
    // A failure already answered to a write is not answered again.
    inJob_ = false;
    kind_ = {};
    return 0;
  }
  const int e = filter_.EndJobFor(seconds);
  if (e == Busy) return Busy;
  inJob_ = false;
  kind_ = {};
  return FinishJob(e);
}

int PdfPrinter::EndJob() {
  int e;
  while ((e = EndJobFor(EndSlice)) == Busy) {
  }
  return e;
}

void PdfPrinter::CancelJob() {
  if (!inJob_) return;
  filter_.CancelJob();
  DropTemporary(true);
  inJob_ = false;
  kind_ = {};
}

void PdfPrinter::DropTemporary(bool remove) {
  if (tempFd_ >= 0) ::close(tempFd_);
  tempFd_ = -1;
  if (remove && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int PdfPrinter::FinishJob(int e) {
  if (target_ == Target::Spooler || temp_.empty()) return e;
  if (e != 0) {
    DropTemporary(true);
    return e;
  }
  struct stat st {};
  if (::fstat(tempFd_, &st) == 0 && st.st_size == 0) {
    DropTemporary(true);  // nothing to print: no file
    return 0;
  }
  bool numbered = false;
  const std::string file = JobFile(numbered);
  int error = ::fsync(tempFd_) == 0 ? 0 : errno;
  if (::close(tempFd_) != 0 && error == 0 && errno != EINTR) error = errno;
  tempFd_ = -1;
  if (error == 0) error = PutInPlace(file, numbered);
  if (error != 0) return Fail(FileError(error), FileReason(error, file));
  DropTemporary(false);
  if (SyncFolder(FolderOf(file)) != 0) return Fail(err::DeviceFault, "Folder not synced: " + file);
  return 0;
}

int PdfPrinter::PutInPlace(const std::string& file, bool numbered) {
  if (!numbered) return ::rename(temp_.c_str(), file.c_str()) == 0 ? 0 : errno;
  // A hard link makes the name only where there is none yet.
  int e = EEXIST;
  for (int tries = 0; nextNumber_ < INT_MAX && tries < MostNumbers; ++tries, ++nextNumber_) {
    if (::link(temp_.c_str(), NumberedPath(where_, nextNumber_).c_str()) == 0) {
      ++nextNumber_;
      e = 0;
      break;
    }
    if (errno != EEXIST) {
      e = errno;
      break;
    }
  }
  ::unlink(temp_.c_str());
  return e;
}
