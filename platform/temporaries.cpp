// Naming and clearing away the temporaries that writers leave beside a file.
#include "platform/temporaries.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace temporaries {
namespace {

// A leaf longer than this is cut in the temporary's name, so that the
// temporary's name stays within the 255 bytes of a file name.
constexpr size_t LeafInName = 200;
const std::string_view Marker = ".tmp";

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string StemOf(const std::string& leaf) { return "." + leaf.substr(0, LeafInName) + std::string(Marker); }

std::string NameFor(const std::string& leaf, int n) {
  return StemOf(leaf) + std::to_string(::getpid()) + "-" + std::to_string(n);
}

long WriterOf(std::string_view entry) {
  if (entry.size() < 2 || entry[0] != '.') return 0;
  const size_t marker = entry.rfind(Marker);
  if (marker == std::string_view::npos || marker < 2) return 0;
  const std::string_view rest = entry.substr(marker + Marker.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || !AllDigits(rest.substr(0, dash)) || !AllDigits(rest.substr(dash + 1)))
    return 0;
  // A number too long for a process number is no writer's.
  if (dash > 9) return 0;
  long pid = 0;
  for (char c : rest.substr(0, dash)) pid = pid * 10 + (c - '0');
  return pid;
}

bool WriterGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool DeadTemporary(std::string_view entry) {
  const long pid = WriterOf(entry);
  return pid > 0 && pid != ::getpid() && WriterGone(pid);
}

size_t RemoveDead(int dirFd) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* d = ::fdopendir(listFd);
  if (d == nullptr) {
    ::close(listFd);
    return 0;
  }
  std::vector<std::string> dead;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
    if (DeadTemporary(e->d_name)) dead.emplace_back(e->d_name);
  }
  ::closedir(d);
  size_t removed = 0;
  for (const std::string& name : dead) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace temporaries
