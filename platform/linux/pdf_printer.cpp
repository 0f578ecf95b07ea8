// The PDF printers: a job's bytes laid out as pages (page_layout), drawn
// (pdf_render), and handed to a file or the print spooler.
#include "platform/linux/pdf_printer.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/errors.h"
#include "platform/linux/pdf_render.h"
#include "platform/linux/printer.h"

namespace {

constexpr double QuestionTimeout = 2.0;  // how long the spooler may take to answer
constexpr size_t LongestAnswer = 1 << 20;
constexpr int MostNumbers = 100000;  // "%n" numbers tried for one job
constexpr double MmTolerance = 1.0;  // a locale's paper matches a named one this closely
constexpr double PointsPerMm = 72 / 25.4;

int FileError(int e) { return e == ENOSPC || e == EDQUOT ? err::OutOfPaper : err::DeviceFault; }

// The reason of a failed file job as the status line shows it.
std::string FileReason(int e, const std::string& path) { return std::string(std::strerror(e)) + ": " + path; }

// What a program writes on its standard output, when it ends with status 0
// within the time; its input and errors are /dev/null, it runs in a process
// group of its own, and it is ended when it takes longer.
std::optional<std::string> Output(std::vector<std::string> args, double timeout) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  bool ended = false;  // the output reached its end
  while (!ended && out.size() < LongestAnswer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd p = {fds[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ended = true;
    else out.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  if (!ended) kill(-pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Writes all bytes to the descriptor: 0 or the errno.
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs the folder, so that a name made in it stays: 0 or the errno.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return e;
}

// A file beside `path` with the bytes, synced: its name, or the errno.
std::pair<std::string, int> WriteBeside(const std::string& path, const std::string& bytes) {
  for (int attempt = 0;; ++attempt) {
    const std::string temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST && attempt < MostNumbers) continue;
    if (fd < 0) return {"", errno};
    int e = WriteAll(fd, bytes);
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    if (::close(fd) != 0 && e == 0 && errno != EINTR) e = errno;
    if (e != 0) ::unlink(temp.c_str());
    return {temp, e};
  }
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

std::optional<page::Paper> LocalePaper() {
  const locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  // glibc answers these two with the number itself in the pointer.
  const auto mm = [locale](nl_item item) {
    return static_cast<double>(static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(item, locale))));
  };
  const double width = mm(_NL_PAPER_WIDTH), height = mm(_NL_PAPER_HEIGHT);
  freelocale(locale);
  if (width <= 0 || height <= 0) return std::nullopt;
  for (const char* name : {"A4", "Letter", "Legal", "A3", "A5"}) {
    const page::Paper p = *page::PaperNamed(name);
    if (std::abs(p.size.width / PointsPerMm - width) < MmTolerance &&
        std::abs(p.size.height / PointsPerMm - height) < MmTolerance)
      return p;
  }
  return page::Paper{"", {width * PointsPerMm, height * PointsPerMm}, ""};
}

PdfPrinter::PdfPrinter(Target target, std::string where, PageSetup setup, double timeoutSeconds)
    : target_(target), where_(std::move(where)), setup_(std::move(setup)), timeout_(timeoutSeconds) {}

int PdfPrinter::Write(const std::string& bytes) {
  job_ += bytes;
  return 0;
}

page::Paper PdfPrinter::TextPaper() {
  if (paper_) return *paper_;
  if (target_ == Target::Spooler) {
    std::vector<std::string> question = {"lpoptions"};
    if (!where_.empty()) question.insert(question.end(), {"-p", where_});
    std::vector<std::string> listing = question;
    listing.push_back("-l");
    const std::optional<std::string> choices = Output(listing, QuestionTimeout);
    const std::optional<std::string> options = Output(question, QuestionTimeout);
    paper_ = page::SpoolerPaper(choices.value_or(""), options.value_or(""));
  }
  if (!paper_) paper_ = LocalePaper();
  if (!paper_) paper_ = page::A4();
  return *paper_;
}

int PdfPrinter::EndJob() {
  const PrintJobKind kind = kind_;
  kind_ = {};
  std::string job;
  job.swap(job_);
  reason_.clear();
  if (!HoldsPrintable(job)) return 0;

  const std::vector<page::JobPage> lines = page::ReadJob(job);
  const page::FontMetrics font = PdfFontMetrics();
  std::vector<page::LaidPage> pages;
  std::string media;  // the spooler's media, for a page that is not the queue's default
  if (kind.kind == PrintJobKind::Labels && setup_.sheet) {
    pages = page::LayOutLabels(lines, *setup_.sheet, kind.blockLines, font);
    media = setup_.sheet->paper.media;
  } else if (kind.kind == PrintJobKind::Envelope && setup_.envelope) {
    pages = {page::LayOutEnvelope(lines, *setup_.envelope, kind.blockLines, font)};
    media = setup_.envelope->media;
  } else {
    pages = page::LayOutPages(lines, TextPaper(), font, kind.kind == PrintJobKind::Labels ? kind.blockLines : 0);
  }
  const std::string pdf = RenderPdf(pages);
  if (pdf.empty()) {
    reason_ = "the PDF could not be drawn";
    return err::DeviceFault;
  }
  return target_ == Target::File ? ToFile(pdf) : ToSpooler(pdf, media);
}

int PdfPrinter::ToFile(const std::string& pdf) {
  const bool numbered = NumberedPath(where_, 0) != NumberedPath(where_, 1);
  const std::string target = numbered ? NumberedPath(where_, nextNumber_) : FileNamed(NumberedPath(where_, 0));
  // Only a file is replaced, never a device, a folder or a link to nothing.
  std::string kind;
  if (!numbered && CheckOutputTarget(target, kind) != 0) {
    reason_ = "Not a plain file: " + target;
    return err::DeviceFault;
  }
  auto [temp, e] = WriteBeside(target, pdf);
  if (e != 0) {
    reason_ = FileReason(e, target);
    return FileError(e);
  }
  if (!numbered) {
    if (::rename(temp.c_str(), target.c_str()) != 0) e = errno;
  } else {
    // A hard link makes the name only where there is none yet.
    for (int tries = 0;; ++tries, ++nextNumber_) {
      if (nextNumber_ == INT_MAX || tries == MostNumbers) {
        e = EEXIST;
        break;
      }
      if (::link(temp.c_str(), NumberedPath(where_, nextNumber_).c_str()) == 0) {
        ++nextNumber_;
        e = 0;
        break;
      }
      if (errno != EEXIST) {
        e = errno;
        break;
      }
    }
    ::unlink(temp.c_str());
  }
  if (e != 0) {
    ::unlink(temp.c_str());
    reason_ = FileReason(e, target);
    return FileError(e);
  }
  if (SyncFolder(FolderOf(target)) != 0) {
    reason_ = "Folder not synced: " + target;
    return err::DeviceFault;
  }
  return 0;
}

int PdfPrinter::ToSpooler(const std::string& pdf, const std::string& media) {
  std::vector<std::string> args = {"lp"};
  if (!where_.empty()) args.insert(args.end(), {"-d", where_});
  if (!media.empty()) args.insert(args.end(), {"-o", "media=" + media});
  return RunPrintCommand(std::move(args), pdf, timeout_, &reason_);
}
