// Fuzz target: a directory file of any bytes, loaded as the program loads one
// and sorted in every sort type. Checks that the load either refuses the file
// or gives a directory whose sort keys name every loaded record once and whose
// list has one line per entry, each of the field's width at most.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/sim/sim_machine.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/program/program.h"

namespace {
// The folder of the file under test: in memory (/dev/shm) where there is one,
// since a file truncated and written again on a disk's file system is written
// out at every run; removed at exit.
class Folder {
 public:
  Folder() {
    struct stat st;
    const bool shm = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0;
    std::string name = std::string(shm ? "/dev/shm" : "/tmp") + "/telox-fuzz-load-XXXXXX";
    if (!::mkdtemp(name.data())) std::abort();
    path_ = name;
  }
  ~Folder() {
    ::unlink(File().c_str());
    ::rmdir(path_.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string File() const { return path_ + "/PHONES.DIR"; }

 private:
  std::string path_;
};

const Folder& TheFolder() {
  static const Folder folder;
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folder& folder = TheFolder();
  std::ofstream(folder.File(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  SimMachine sim;
  sim.Files().SetDriveMap("C=" + folder.path());
  sim.Files().SetCurrentDirectory(folder.path());
  // Every wait (a message, the not-valid notice) is ended with ESC.
  for (int i = 0; i < 16; ++i) sim.ThenKey(key::Esc);
  Program p(sim);
  p.start.SizeLimit = 101;
  CreateTables(p);
  p.start.DirectoryName = "PHONES";
  int16_t error = 0;
  LoadDirectory(p, error);
  if (error != 0) return 0;
  const int entries = p.dir.RecordCount - 1;
  if (entries < 0 || entries > 100) std::abort();
  for (int16_t type = 0; type <= 7; ++type) {
    p.Configuration.SortType = type;
    RebuildSortKeys(p);
    std::vector<int> seen(entries + 2, 0);
    for (int i = 1; i <= entries; ++i) {
      const int record = p.dir.SortKeys[i].RecordNumber;
      if (record < 2 || record > entries + 1 || seen[record]++) std::abort();
      if (p.dir.ListLines[i].size() > DirectoryRecord::FieldWidth) std::abort();
    }
  }
  return 0;
}
