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
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// The host calls that can fail while a file is written. Tests replace them to
// inject faults (a failing write, sync, rename, close, a full disk).
class HostFileCalls {
 public:
  virtual ~HostFileCalls() = default;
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

enum class FileMode { Input, Output, Append, Random };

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

  // Text input: the whole remaining contents of a file opened for input
  // (the item and line readers of formats/ take it from there); at the end of
  // the file it is empty. Other modes are 54.
  int ReadAll(int channel, std::string& contents);
  // Text output on an Output or Append channel (else 54): writes the bytes as
  // they are (callers end lines with CR LF).
  int Write(int channel, const std::string& bytes);
  // Makes what was written to the channel durable (fsync); a failure is a
  // failed write. Once a write or sync of the channel has failed, every later
  // Sync answers that error, so a second try cannot pass for success.
  int Sync(int channel);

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

  // Writes a whole file safely: a temporary file beside it, synced and closed,
  // renamed into place, and the directory synced. The old file stays on failure
  // and no temporary file is left, except that a failed sync of the directory
  // after the rename is reported with the new file already in place. A file
  // that existed keeps its host name and permissions.
  int ReplaceFile(const std::string& dosName, const std::string& contents);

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

// True when a file name matches a DOS wildcard pattern (case-insensitive).
bool DosWildcardMatch(const std::string& pattern, const std::string& name);
