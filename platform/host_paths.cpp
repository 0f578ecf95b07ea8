// Helpers on host paths shared by the parts of the file layer.
#include "platform/host_paths.h"

#include <climits>
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include "formats/text.h"
#include "platform/dos_files.h"

namespace hostpath {

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Equal sizes let the loop index both strings by one counter.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  // The root already ends in a slash: "/" and "A" give "/A", not "//A".
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  // For "/A" the slash is at 0, and cutting there would leave an empty path.
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FollowLink(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself; stat would follow it and never report a link.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts as one.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int FindNoCase(const std::string& dir, const std::string& name, std::string& match) {
  match.clear();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return DosErrorFromErrno(errno, false);
  while (const dirent* e = ::readdir(d)) {
    std::string entry = e->d_name;
    // With "readme" and "README" both present, "README" wins, as 'R' sorts before 'r'.
    if (EqualNoCase(entry, name) && (match.empty() || entry < match)) match = entry;
  }
  ::closedir(d);
  return 0;
}

std::pair<std::string, std::string> SplitExtension(const std::string& s) {
  size_t dot = s.rfind('.');
  // "A.B.C" gives "A.B" and "C"; ".A" stays whole with an empty extension.
  if (dot == std::string::npos || dot == 0) return {s, ""};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool DanglingLink(const std::string& path) {
  struct stat st;
  // The link test must come before stat, which refills st and sets the errno tested last; a
  // failure other than ENOENT does not count as dangling.
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace hostpath
