#pragma once
// DOS file names and file channels over the host's file system.
//
// Names: "\" and "/" both separate components; a name without a drive is
// relative to the current directory; a drive letter maps to a host directory
// (by default C: is "/"); an unmapped drive is not ready (71). Each component is
// found case-insensitively, the exact name first. Files the program creates get
// the name as the program spells it.
//
// Channels 1 to 5 hold open files in the modes the program uses. Every
// operation answers an error number (0 = success), taken from the errno of the
// failing call by the table of the machine's file rules.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The host calls on files and their descriptors. Tests replace them to inject
// faults (a failing open, read, write, sync, rename, close, a full disk). The
// resolver's own look-ups (stat of a path, reading a folder) stay direct.
class HostFileCalls {
 public:
  virtual ~HostFileCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* data, size_t size);
  virtual ssize_t Pread(int fd, void* data, size_t size, off_t offset);
  virtual off_t Lseek(int fd, off_t offset, int whence);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Flock(int fd, int operation);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  // The sync after a record write: the data, without the file's times.
  virtual int Fdatasync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Link(const char* from, const char* to);
  virtual int Unlink(const char* path);
  virtual int Chmod(const char* path, mode_t mode);
};

// RandomRead: records read only (a file without write permission, on a
// read-only medium, or held by another program); a record write is 70.
enum class FileMode { Input, Output, Append, Random, RandomRead };

// Who holds the lock of a file that another program has locked, as far as the
// host tells: its process number and program name (0 and empty when unknown).
struct LockHolder {
  int pid = 0;
  std::string program;
};

// The file a name leads to, and its length: two stamps differ when the file
// was replaced under the name (another inode) or grew or shrank.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  bool operator==(const FileStamp&) const = default;
};

// One entry found by FindFiles.
struct FoundFile {
  std::string name;  // upper case, as the program shows it
  uint8_t attributes = 0;  // 10h directory, 20h archive
  int64_t size = 0;
};

class DosFiles {
 public:
  static constexpr int Channels = 5;

  DosFiles();
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // --- the drive map and the current directory ---
  // "C=/,D=/mnt/usb" as in TELOXDRIVES; an empty text keeps the default C=/.
  void SetDriveMap(const std::string& map);
  void MapDrive(char letter, const std::string& hostDir);
  // The host directory a name without a drive is relative to (default: the
  // process's current directory).
  void SetCurrentDirectory(const std::string& hostDir);
  char CurrentDrive() const { return currentDrive_; }

  // Resolves a DOS name to a host path. For a name whose last component does not
  // exist yet, the parent is resolved and the last component kept as spelled.
  // "." stays and ".." goes up, never above the root of the name's drive.
  // Answers 0, 71 (drive not mapped, or its host directory missing), 76 (a
  // directory component missing), 64 (an empty name, a wildcard, a component
  // too long) or 70 (a directory that cannot be searched).
  int Resolve(const std::string& dosName, std::string& hostPath) const;

  // --- channels ---
  // Opens a file on a channel (1..5; an open channel is closed first).
  // Output creates or truncates, Append creates, Random creates when missing.
  // Only plain files open (a directory or a device is 75); a record length
  // outside 1..32767 is 5. Closing a channel that is not open is no error.
  int Open(int channel, const std::string& dosName, FileMode mode, int recordLength = 128);
  int Close(int channel);
  void CloseAll();
  bool IsOpen(int channel) const;

  // Random access: record numbers count from 1 (below 1 is 63); `bytes` is one
  // record long. A read beyond the end gives zero bytes, a partial last record
  // its bytes and then zeros. A write of fewer bytes is filled with zeros, of
  // more is 50. A write beyond the end extends the file (the gap reads as
  // zeros); every record write reaches the disk (fdatasync) before it returns,
  // and a failed sync is a failed write. Both need a Random channel (else 54).
  int GetRecord(int channel, int64_t record, std::string& bytes);
  // `count` records from `first` on in one read, as `count` GetRecord calls
  // would give them one after the other (zeros past the end).
  int GetRecords(int channel, int64_t first, int64_t count, std::string& bytes);
  int PutRecord(int channel, int64_t record, const std::string& bytes);
  // The length of the open file in bytes.
  int Length(int channel, int64_t& bytes);
  // Cuts the file on a Random channel back to `bytes` and syncs it, so that a
  // record write that failed halfway leaves no tail behind.
  int Truncate(int channel, int64_t bytes);

  // Text input: the whole remaining contents of a file opened for input
  // (the item and line readers of formats/ take it from there); at the end of
  // the file it is empty. Other modes are 54.
  int ReadAll(int channel, std::string& contents);
  // The same, but at most `limit` bytes: a reader that needs only the start of
  // a file is not held up, nor its memory filled, by a huge one.
  int ReadAll(int channel, std::string& contents, size_t limit);
  // Text output on an Output or Append channel (else 54): writes the bytes as
  // they are (callers end lines with CR LF).
  int Write(int channel, const std::string& bytes);
  // Makes what was written to the channel durable (fsync); a failure is a
  // failed write. Once a write or sync of the channel has failed, every later
  // Sync answers that error, so a second try cannot pass for success.
  int Sync(int channel);
  // Appends a text to the file on an Append channel as one whole, under an
  // exclusive lock of the file, so that two programs appending at once never
  // mix their texts: a DOS end-of-file mark (Ctrl-Z) that ends the file is
  // removed first (DOS readers stop at it), `headerIfEmpty` goes in front of the
  // text when the file is empty, and all of it goes out in one write followed
  // by a sync of the data. When the write or the sync fails, the file is cut
  // back to its length before the append and the error answered: the file
  // holds the whole text or none of it.
  int AppendWhole(int channel, const std::string& text, const std::string& headerIfEmpty = "");

  // --- whole files ---
  // Deletes a file (53 when there is none; a directory is 75).
  int Remove(const std::string& dosName);
  // Renames; replaces an existing target only when `replace` is set (else 58).
  // A target that names the source itself (in another case) changes nothing.
  int Rename(const std::string& from, const std::string& to, bool replace = false);
  // A second name for the file (a hard link, or a synced copy where the file
  // system has no hard links); 58 when the second name exists.
  int LinkOrCopy(const std::string& from, const std::string& to);
  // Gives the second file the permission bits of the first, so that a file
  // written anew in place of another (the rewrite of a directory file) is as
  // private as the one it replaces. Nothing changes when they already agree.
  // 53 when either file is missing.
  int CopyPermissions(const std::string& fromDosName, const std::string& toDosName);
  // Syncs the directory that holds the named file, so a rename is durable.
  int SyncDirectoryOf(const std::string& dosName);
  // True when the name resolves to an existing entry that is not a directory.
  bool Exists(const std::string& dosName) const;

  // Writes a whole file safely: a temporary file beside it (a name of this
  // process's own, so that two writers never share one), synced and closed,
  // renamed into place, and the directory synced. The old file stays on failure
  // and no temporary file is left, except that a failed sync of the directory
  // after the rename is reported with the new file already in place
  // (`replaced` tells). A file that existed keeps its host name and
  // permissions. A symbolic link is followed: its target is replaced, in the
  // target's folder, and the link stays a link; a link to nothing is 53. A file
  // this process may not write is 70 and one that is not a plain file (a FIFO,
  // a device, a directory) 75, before anything is written. With a
  // `backupExtension` the previous file stays as that sibling (an old one of
  // that name goes). Temporary files that writers which died left beside the
  // file are removed first.
  int ReplaceFile(const std::string& dosName, const std::string& contents);
  int ReplaceFile(const std::string& dosName, const std::string& contents, const std::string& backupExtension,
                  bool& replaced);
  // Puts the file `newDosName` in the place of `dosName` (a link followed, the
  // same checks as ReplaceFile), keeping the previous file as its sibling
  // `backupExtension`, and syncs the folder; `replaced` as there.
  int ReplaceWithFile(const std::string& dosName, const std::string& newDosName, const std::string& backupExtension,
                      bool& replaced);
  // Changes a small file under the lock of its folder, so that two programs
  // changing it at once take turns and neither loses the other's change: reads
  // the file as it is now (at most `readLimit` bytes; `existing` null when there
  // is none), gives it to `change` for the new contents, and replaces it as
  // ReplaceFile does.
  int UpdateFile(const std::string& dosName, size_t readLimit,
                 const std::function<std::string(const std::string* existing)>& change, bool& replaced);

  // --- the rewrite of a file with a backup (the directory after a deletion) ---
  // The "sibling" of a file is the file of the same base name with another
  // extension in the same folder. A symbolic link is followed first: the
  // siblings are those of the file it names, in that file's folder, and the
  // link itself is never replaced.
  //
  // Opens the sibling with extension `tempExtension` (an old one removed
  // first) for output on `channel`, with the permission bits of the file.
  int OpenSibling(int channel, const std::string& dosName, const std::string& tempExtension);
  // Removes the sibling with that extension; 53 when there is none.
  int RemoveSibling(const std::string& dosName, const std::string& extension);
  // Puts the written sibling `tempExtension` in the file's place and keeps the
  // previous file as sibling `backupExtension`: an old backup goes, the backup
  // becomes a second name of the file (a copy where there are no hard links),
  // the temporary file is renamed over the file and the folder is synced. At
  // every moment the file's name holds a whole file. Answers 0, or the first
  // error; `replaced` tells whether the new file is in place (a failed sync of
  // the folder after the rename leaves it there).
  int ReplaceFromSibling(const std::string& dosName, const std::string& tempExtension,
                         const std::string& backupExtension, bool& replaced);

  // --- the lock of a file held while a program has it loaded ---
  // Takes an exclusive lock (flock) on the named file (a link followed) and
  // keeps it until another file is locked, UnlockFile, or the end of the
  // process; the lock held before is given up either way. Answers 0 (also on
  // a file system without locks), 70 when another program holds the file, or
  // the error of the open. The lock follows the file's name through Rename,
  // ReplaceFile and ReplaceFromSibling, so a file rewritten under its name
  // stays locked.
  // When another program holds it, `holder` (when given) tells who.
  int LockFile(const std::string& dosName, LockHolder* holder = nullptr);
  // The same, keeping the locks held already (a program that changes two
  // files at once, such as the converter putting a file in another's place).
  int LockFileToo(const std::string& dosName, LockHolder* holder = nullptr);
  // Gives up every lock held.
  void UnlockFile();
  // True when this program holds the lock of the named file.
  bool HoldsLock(const std::string& dosName) const;

  // The stamp of the file open on a channel, and of the file a name leads to
  // now (53 when there is none).
  int Stamp(int channel, FileStamp& stamp);
  int StampOf(const std::string& dosName, FileStamp& stamp) const;

  // Files matching a DOS pattern (* and ?, name and extension parts,
  // case-insensitive) in the pattern's directory, names upper-cased and sorted
  // by name. Attribute 10h asks for directories too ("." and ".." are never
  // listed), 02h for hidden files (host names starting with "."). 71 for an
  // unmapped drive, 76 for a missing directory; no match is an empty list and 0.
  int FindFiles(const std::string& pattern, int attributes, std::vector<FoundFile>& found) const;

  // Fault injection for tests; the default passes every call to the host.
  void SetHostCalls(std::shared_ptr<HostFileCalls> calls);
  HostFileCalls& Calls() { return *calls_; }

 private:
  struct Channel {
    int fd = -1;
    FileMode mode = FileMode::Input;
    int recordLength = 128;
    std::string hostPath;
    int16_t writeError = 0;  // the first failed write or sync, answered by Sync
  };
  Channel& At(int channel);
  // Opens a host path on a channel (closed already); `perms` for a new file.
  int OpenHost(int channel, const std::string& path, FileMode mode, int recordLength, mode_t perms);
  // 0 when the channel is 1..5 and open, else 52.
  int CheckOpen(int channel) const;
  // The resolver. With `directory` set every component must be an existing
  // directory (the directory part of a FindFiles pattern); otherwise a missing
  // last component is kept as spelled and `exists` tells which case it was.
  int Walk(const std::string& dosName, bool directory, std::string& hostPath, bool& exists) const;
  // Both names of a two-name operation: `from` must exist (else 53); whether
  // `to` exists goes to toExists.
  int WalkPair(const std::string& from, const std::string& to, std::string& fromPath, std::string& toPath,
               bool& toExists) const;
  // Picks the drive whose host directory holds the current directory.
  void ChooseCurrentDrive();
  int WriteAll(int fd, const std::string& bytes);
  int FsyncFd(int fd);
  int CloseFd(int fd);
  int SyncHostDirectory(const std::string& hostDir);
  int CopyFile(const std::string& fromPath, const std::string& toPath);
  // A hard link, or a synced copy where the file system has none.
  int LinkOrCopyHost(const std::string& fromPath, const std::string& toPath);
  // Host path of a sibling of the named file (the link followed), looked up
  // case-insensitively; `exists` tells whether it is there already.
  int SiblingPath(const std::string& dosName, const std::string& extension, std::string& hostPath,
                  bool& exists) const;
  // The lock held on the file at hostPath, or -1.
  int LockAt(const std::string& hostPath) const;
  bool LockedAt(const std::string& hostPath) const { return LockAt(hostPath) >= 0; }
  int TakeLock(const std::string& dosName, bool keepOthers, LockHolder* holder);
  // The safe replacement on host paths: `temp` (written, synced and closed)
  // renamed over `file`, the previous file kept as `backup` first when that is
  // not empty, and the folder synced.
  int ReplaceHost(const std::string& file, const std::string& temp, const std::string& backup, bool& replaced);
  // Writes `contents` into a new temporary file beside `file`; its path to
  // `temp`. `perms` from the old file when it has one.
  int WriteTemporary(const std::string& file, const std::string& contents, const struct stat* old,
                     std::string& temp);
  // Renames on the host; when the target is the locked file, the incoming
  // file is locked before the rename and the lock moves to it.
  int RenameHost(const std::string& fromPath, const std::string& toPath);
  std::vector<int> lockFds_;
  std::array<Channel, Channels + 1> channels_{};
  std::map<char, std::string> drives_;
  std::string currentDir_;
  char currentDrive_ = 'C';
  std::shared_ptr<HostFileCalls> calls_;
};

// The error number for an errno of the host (the table of the file rules).
// `lastComponent` tells ENOENT on the file itself (53) from one on a directory
// on the way (76).
int16_t DosErrorFromErrno(int e, bool lastComponent = true);

// Who holds the flock of the open file `fd` (another program), from the
// host's table of locks; an empty holder when it cannot be told.
LockHolder HolderOfLock(int fd);

// Whether the host file `path` may be replaced whole by what a program
// writes: 0 when it is a plain file (a symbolic link followed) or does not
// exist yet (or cannot be looked at: the write then says why); else 75 with
// `reason` telling what it is: "a folder", "a FIFO", "a device", "a socket",
// "a link to nothing", "a loop of links". Every writer that puts a file in place whole checks
// its target with this before it reads or writes anything, so that no device,
// FIFO or folder ever becomes a plain file.
int CheckOutputTarget(const std::string& path, std::string& reason);

// True when a file name matches a DOS wildcard pattern (case-insensitive).
bool DosWildcardMatch(const std::string& pattern, const std::string& name);
