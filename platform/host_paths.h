#pragma once
// Small helpers on host paths that the parts of the file layer share: joining
// and splitting paths, following a symbolic link, comparing files, and the
// case-insensitive look-up of a name in a folder.
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace hostpath {

std::string Join(const std::string& dir, const std::string& name);
// The folder of a path ("/" for a file in the root or a bare name).
std::string Parent(const std::string& path);
// The last component of a path.
std::string Leaf(const std::string& path);
// The file a symbolic link names, links on the way followed; the path itself
// when it is no link (or names nothing yet).
std::string FollowLink(const std::string& path);
// True when `path` is a symbolic link that leads to nothing.
bool DanglingLink(const std::string& path);
// True when both are the same file.
inline bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
bool IsDirectory(const std::string& path);
bool EqualNoCase(const std::string& a, const std::string& b);
// The entry of `dir` whose name equals `name` but for case; when several do,
// the first in byte order, so the choice does not depend on directory order.
// Answers 0 with an empty `match` when there is none, or the error number of
// reading the directory.
int FindNoCase(const std::string& dir, const std::string& name, std::string& match);
// A file name split at its last dot into name and extension; a leading dot
// belongs to the name.
std::pair<std::string, std::string> SplitExtension(const std::string& s);

// Repeats a host call that an arriving signal interrupted.
template <typename F>
auto Retry(F call) {
  decltype(call()) r;
  do r = call();
  while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace hostpath
