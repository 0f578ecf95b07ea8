// The floors of a sync with a folder of cards: what the file system alone
// costs for the same files, as plain loops of system calls, each a whole
// process as `txport sync` is.
//
//   bench_sync_floor list FOLDER            prints "NAME SIZE" for each file of
//                                           FOLDER (made once, not timed)
//   bench_sync_floor write LISTING FOLDER   into the empty FOLDER: for each
//                                           file of LISTING, a hidden temporary
//                                           created, written whole (its size in
//                                           bytes), closed and renamed to its
//                                           name; then one syncfs
//   bench_sync_floor stat FOLDER            lists FOLDER once and stats each file
//   bench_sync_floor read FOLDER            lists FOLDER once (with each file's
//                                           size), then for each file: open, one
//                                           read of that size, close
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Listed {
  std::string name;
  off_t size = 0;
};

// The regular files of the folder open as `dir`, each with its size.
std::vector<Listed> ListFolder(int dir) {
  std::vector<Listed> files;
  DIR* d = fdopendir(dup(dir));
  if (d == nullptr) return files;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({e->d_name, st.st_size});
  }
  closedir(d);
  return files;
}

int OpenFolder(const char* path) {
  const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) std::perror(path);
  return dir;
}

int List(const char* folder) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return 1;
  for (const Listed& f : ListFolder(dir)) std::printf("%s %lld\n", f.name.c_str(), static_cast<long long>(f.size));
  return 0;
}

// The names and sizes a listing file holds, read in one go.
std::vector<Listed> ReadListing(const char* path) {
  std::vector<Listed> files;
  FILE* in = std::fopen(path, "r");
  if (in == nullptr) return files;
  char name[4096];
  long long size = 0;
  while (std::fscanf(in, "%4095s %lld", name, &size) == 2) files.push_back({name, static_cast<off_t>(size)});
  std::fclose(in);
  return files;
}

bool WriteAll(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, bytes, n);
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int Write(const char* listing, const char* folder) {
  const std::vector<Listed> files = ReadListing(listing);
  const int dir = OpenFolder(folder);
  if (dir < 0) return 1;
  std::string bytes;
  for (const Listed& f : files) {
    bytes.assign(static_cast<size_t>(f.size), 'x');
    const std::string temporary = "." + f.name + ".tmp";
    const int fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size()) || close(fd) != 0 ||
        renameat(dir, temporary.c_str(), dir, f.name.c_str()) != 0) {
      std::perror(f.name.c_str());
      return 1;
    }
  }
  if (syncfs(dir) != 0) {
    std::perror("syncfs");
    return 1;
  }
  return 0;
}

int Stat(const char* folder) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return 1;
  std::printf("%zu\n", ListFolder(dir).size());
  return 0;
}

int Read(const char* folder) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return 1;
  std::string bytes;
  size_t total = 0;
  for (const Listed& f : ListFolder(dir)) {
    bytes.resize(static_cast<size_t>(f.size));
    const int fd = openat(dir, f.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t n = read(fd, bytes.data(), bytes.size());
    close(fd);
    if (n > 0) total += static_cast<size_t>(n);
  }
  std::printf("%zu\n", total);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list" && argc == 3) return List(argv[2]);
  if (mode == "write" && argc == 4) return Write(argv[2], argv[3]);
  if (mode == "stat" && argc == 3) return Stat(argv[2]);
  if (mode == "read" && argc == 3) return Read(argv[2]);
  std::fprintf(stderr, "usage: %s list FOLDER | write LISTING FOLDER | stat FOLDER | read FOLDER\n", argv[0]);
  return 2;
}
