// The directory file: a random file of 194-byte records on channel 2, record 1
// its header. Opening tests that the file exists first, because a random open
// creates a missing file.
#include "tx66/directory/directory_file.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/errors.h"
#include "tx66/directory/search_sort.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int16_t NotADirectoryFile = 999;

// Creates a table of `elements` blank elements; one the platform cannot hold
// (beyond TableLimit, or memory exhausted) is error 9 for the trap in force.
template <class T>
void CreateTable(Program& p, std::vector<T>& table, int elements) {
  table.clear();
  table.shrink_to_fit();
  if (elements > p.start.TableLimit) {
    Trap(p.tk, err::TableTooLarge);
    return;
  }
  try {
    table.assign(static_cast<size_t>(elements), T{});
  } catch (const std::bad_alloc&) {
    table.clear();
    table.shrink_to_fit();
    Trap(p.tk, err::TableTooLarge);
  }
}

// Whole records in the file open on channel 2 (a partial last record does not
// count); 0 when its length cannot be had.
int64_t RecordsInFile(Program& p) {
  int64_t bytes = 0;
  return Trapped(p.tk, p.m.Files().Length(DirectoryChannel, bytes)) != 0 ? 0 : bytes / DirectoryRecord::RecordLength;
}

// Reads file record r of channel 2 into RecordBuffer.
void ReadRecord(Program& p, int64_t r) {
  std::string bytes;
  Trap(p.tk, p.m.Files().GetRecord(DirectoryChannel, r, bytes));
  p.dir.RecordBuffer = DirectoryRecord::Decode(bytes);
}

// Records read from the file in one go while loading.
constexpr int64_t RecordsPerRead = 1024;

// Re-creates DirectoryEntries (SizeLimit + 2 elements) and SortKeys (SizeLimit
// + 1) as empty tables. Elements that are there already are blanked in place,
// which allocates nothing; the entries the load reads next are left to it.
void EmptyTables(Program& p) {
  DirectoryState& d = p.dir;
  static const DirectoryRecord blank;
  const size_t entries = static_cast<size_t>(std::max<int>(p.start.SizeLimit, 0)) + 2;
  const size_t keep = std::min(d.DirectoryEntries.size(), entries);
  const size_t loaded = static_cast<size_t>(std::max<int>(d.RecordCount, 1));
  d.DirectoryEntries.resize(entries);
  for (size_t i = 0; i < keep; ++i)
    if (i == 0 || i >= loaded) d.DirectoryEntries[i] = blank;
  d.SortKeys.assign(entries - 1, SortKey{});
}

// Reads file records 2 to RecordCount into DirectoryEntries and their sort
// keys, a batch of records per read; RecordBuffer is left holding the last.
void ReadEntries(Program& p) {
  DirectoryState& d = p.dir;
  std::string bytes;
  for (int64_t first = 2; first <= d.RecordCount; first += RecordsPerRead) {
    const int64_t count = std::min<int64_t>(RecordsPerRead, d.RecordCount - first + 1);
    Trap(p.tk, p.m.Files().GetRecords(DirectoryChannel, first, count, bytes));
    for (int64_t k = 0; k < count; ++k) {
      const auto r = static_cast<int16_t>(first + k);
      DirectoryRecord& entry = d.DirectoryEntries[r - 1];
      DecodeInto(std::string_view(bytes).substr(k * DirectoryRecord::RecordLength, DirectoryRecord::RecordLength),
                 entry);
      SetSortKey(p, entry, r, d.SortKeys[r - 1]);
    }
  }
  if (d.RecordCount >= 2) d.RecordBuffer = d.DirectoryEntries[d.RecordCount - 1];
}

// Opens a file for random access with the record length of the directory on
// channel 2; answers ErrorNumber.
int16_t OpenRandom(Program& p, const std::string& file, FileMode mode = FileMode::Random) {
  p.m.Files().Close(DirectoryChannel);
  Trapped(p.tk, p.m.Files().Open(DirectoryChannel, file, mode, DirectoryRecord::RecordLength));
  return p.tk.ErrorNumber;
}

// Opens an existing directory file on channel 2 under its lock: for reading
// only when another program holds the lock or the file cannot be written.
// Answers ErrorNumber.
int16_t OpenLocked(Program& p, const std::string& file) {
  DirectoryState& d = p.dir;
  d.Access = DirectoryAccess::Writable;
  if (p.m.Files().LockFile(file) == err::PermissionDenied) {
    d.Access = DirectoryAccess::InUse;
    return OpenRandom(p, file, FileMode::RandomRead);
  }
  const int16_t e = OpenRandom(p, file);
  if (e != err::PermissionDenied) return e;
  d.Access = DirectoryAccess::ReadOnly;
  return OpenRandom(p, file, FileMode::RandomRead);
}

}  // namespace

const char* ReadOnlyMessage(const Program& p) {
  switch (p.dir.Access) {
    case DirectoryAccess::InUse: return "Directory in use by another TELOX - read only";
    case DirectoryAccess::ReadOnly: return "Directory file is read-only";
    case DirectoryAccess::Writable: break;
  }
  return nullptr;
}

namespace {
// The lock of a file opened while another program held it, taken now that
// this program is asked to change the file. A file the other program changed
// meanwhile is left to the reload that follows (which opens it for writing).
void RetryLock(Program& p) {
  DirectoryState& d = p.dir;
  if (p.m.Files().LockFile(d.LoadedFile) != err::None) return;
  d.Access = DirectoryAccess::Writable;
  if (FileChanged(p)) return;
  const int16_t e = OpenRandom(p, d.LoadedFile);
  if (e == err::None) return;
  d.Access = DirectoryAccess::ReadOnly;
  OpenRandom(p, d.LoadedFile, FileMode::RandomRead);
}
}  // namespace

bool RefuseChange(Program& p) {
  if (p.dir.Access == DirectoryAccess::InUse) RetryLock(p);
  if (const char* message = ReadOnlyMessage(p)) {
    MessageBox(p.tk, message, 4);
    return true;
  }
  if (!FileChanged(p)) return false;
  MessageBox(p.tk, ChangedMessage, 4);
  p.sel.SelectedEntry = -1;  // the main menu reads the file again
  return true;
}

bool FileChanged(Program& p) {
  FileStamp now;
  return p.m.Files().StampOf(p.dir.LoadedFile, now) != err::None || now != p.dir.Loaded;
}

void NoteOwnWrite(Program& p) { p.m.Files().Stamp(DirectoryChannel, p.dir.Loaded); }

int FileExists(Program& p, const std::string& file) {
  DosFiles& files = p.m.Files();
  files.Close(DirectoryChannel);
  if (Trapped(p.tk, files.Open(DirectoryChannel, file, FileMode::Input)) != 0) return 0;
  files.Close(DirectoryChannel);
  return -1;
}

void OpenDirectory(Program& p, const std::string& file, int16_t& error) {
  if (FileExists(p, file) != -1) {
    error = err::FileNotFound;
    return;
  }
  if (int16_t e = OpenLocked(p, file); e != 0) {
    error = e;
    return;
  }
  p.dir.LoadedFile = file;
  NoteOwnWrite(p);
  ReadRecord(p, 1);
  const int64_t records = RecordsInFile(p);
  p.dir.RecordCount = static_cast<int16_t>(std::min<int64_t>(records, INT16_MAX));
  // A file without one whole header record is no directory file either: taken
  // as one, its first new entry would be written over the header.
  if (records < 1 || !IsDirectoryHeader(p.dir.RecordBuffer)) error = NotADirectoryFile;
}

void LoadDirectory(Program& p, int16_t& error) {
  StartupState& s = p.start;
  DirectoryState& d = p.dir;
  error = 0;
  p.sel.SelectedEntry = 0;
  OpenDirectory(p, s.DirectoryPath + s.DirectoryName + ".DIR", error);
  if (error != 0) {
    const std::string message = error == NotADirectoryFile
                                    ? std::string("Not a valid directory file")
                                    : ("Requested directory file not found or a bad path " + s.DirectoryPath).substr(0, 70);
    StatusLine(p.tk, message);
    AlertTones(p.tk);
    double seconds = 3;
    int escaped = 0;
    WAIT(p.tk, seconds, escaped);
    s.DirectoryName.clear();
    return;
  }

  const int64_t inFile = RecordsInFile(p);
  if (s.SizeLimit < inFile) {
    d.RecordCount = s.SizeLimit;
    MessageBox(p.tk,
               "Only" + NumberStr(s.SizeLimit - 1) + " out of" + NumberStr(inFile - 1) +
                   " records in file read in because of SIZE: parameter.",
               0);
  }

  EmptyTables(p);
  StatusLine(p.tk, "Reading the directory...please wait...");
  ReadEntries(p);
  SortDirectory(p);
}

void CreateDirectoryFile(Program& p, const std::string& base, int16_t& error) {
  NewScreen(p.tk);
  StatusLine(p.tk, "Creating a new file: " + base + ".DIR");
  double seconds = 2;
  int escaped = 0;
  WAIT(p.tk, seconds, escaped);
  DosFiles& files = p.m.Files();
  const std::string file = base + ".DIR";
  const bool existed = files.Exists(file);
  if (int16_t e = OpenRandom(p, file); e != 0) {
    error = e;
    return;
  }
  p.dir.RecordBuffer = NewDirectoryHeader();
  Trapped(p.tk, files.PutRecord(DirectoryChannel, 1, p.dir.RecordBuffer.Encode()));
  // A header that did not reach the disk is a failed creation, not a new file:
  // the file made for it goes again, so no empty or partial file is left.
  error = p.tk.ErrorNumber;
  if (error == 0) {
    p.dir.LoadedFile = file;
    NoteOwnWrite(p);
  }
  if (error != 0 && !existed) {
    files.Close(DirectoryChannel);
    files.Remove(file);
  }
}

void CreateTables(Program& p) {
  auto& s = p.start;
  auto& d = p.dir;
  {
    LocalTrap sizeTrap(p.tk, ErrorTrap::Only({err::TableTooLarge}));
    for (;;) {
      p.tk.ErrorNumber = 0;
      CreateTable(p, d.DirectoryEntries, s.SizeLimit + 2);
      if (p.tk.ErrorNumber == 0) CreateTable(p, d.ListLines, s.SizeLimit + 2);
      if (p.tk.ErrorNumber == 0) break;
      // Both tables are made again at the smaller size, so they always match.
      if (s.SizeLimit <= 100) throw FatalError{err::TableTooLarge};
      s.SizeLimit = static_cast<int16_t>(s.SizeLimit - 100);
    }
    p.tk.ErrorNumber = 0;
  }
  CreateTable(p, d.SortKeys, s.SizeLimit + 1);
}
