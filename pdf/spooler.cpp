// The spooler's and the locale's paper, and `lp` fed as the PDF is written.
#include "pdf/spooler.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/program_output.h"

namespace {

constexpr double QuestionTimeout = 2.0;  // how long the spooler may take to answer
constexpr double MmTolerance = 1.0;      // a locale's paper matches a named one this closely
constexpr double PointsPerMm = 72 / 25.4;

// What `lpoptions` with these arguments answers; empty when it fails.
std::string Options(const std::string& queue, bool listing) {
  std::vector<std::string> args = {"lpoptions"};
  if (!queue.empty()) args.insert(args.end(), {"-p", queue});
  if (listing) args.push_back("-l");
  const auto answer = AnswerOf(args, QuestionTimeout);
  return answer && answer->status == 0 ? answer->output : std::string();
}

}  // namespace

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

std::optional<page::Paper> QueuePaper(const std::string& queue) {
  const std::string choices = Options(queue, true);
  return page::SpoolerPaper(choices, Options(queue, false));
}

SpoolerJob::SpoolerJob(const std::string& queue, const std::string& media) {
  std::vector<std::string> args = {"lp"};
  if (!queue.empty()) args.insert(args.end(), {"-d", queue});
  if (!media.empty()) args.insert(args.end(), {"-o", "media=" + media});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // In our process group, so that whoever ends this job ends `lp` too.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (pid_ > 0) input_ = fds[1];
  else ::close(fds[1]);
}

SpoolerJob::~SpoolerJob() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    Finish();
  }
}

bool SpoolerJob::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool SpoolerJob::Finish() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
