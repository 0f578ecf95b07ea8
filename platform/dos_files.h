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
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Link(const char* from, const char* to);
  virtual int Unlink(const char* path);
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
  // Answers 0, 71 (drive not mapped), 76 (a directory component missing) or 64.
  int Resolve(const std::string& dosName, std::string& hostPath) const;

  // --- channels ---
  // Opens a file on a channel (1..5; an open channel is closed first).
  // Output creates or truncates, Append creates, Random creates when missing.
  int Open(int channel, const std::string& dosName, FileMode mode, int recordLength = 128);
  int Close(int channel);
  void CloseAll();
  bool IsOpen(int channel) const;

  // Random access: record numbers count from 1; `bytes` is one record long. A
  // read beyond the end gives zero bytes. A write beyond the end extends the
  // file; every record write reaches the disk (fdatasync) before it returns.
  int GetRecord(int channel, int64_t record, std::string& bytes);
  int PutRecord(int channel, int64_t record, const std::string& bytes);
  // The length of the open file in bytes.
  int Length(int channel, int64_t& bytes);

  // Text input: the whole remaining contents of a file opened for input
  // (the item and line readers of formats/ take it from there).
  int ReadAll(int channel, std::string& contents);
  // Text output: writes the bytes as they are (callers end lines with CR LF).
  int Write(int channel, const std::string& bytes);
  // Makes what was written to the channel durable (fsync); a failure is a
  // failed write.
  int Sync(int channel);

  // --- whole files ---
  int Remove(const std::string& dosName);
  // Renames; replaces an existing target only when `replace` is set (else 58).
  int Rename(const std::string& from, const std::string& to, bool replace = false);
  // A second name for the file (a hard link, or a copy where the file system
  // has no hard links).
  int LinkOrCopy(const std::string& from, const std::string& to);
  // Syncs the directory that holds the named file, so a rename is durable.
  int SyncDirectoryOf(const std::string& dosName);
  bool Exists(const std::string& dosName) const;

  // Writes a whole file safely: a temporary file beside it, synced and closed,
  // renamed into place, and the directory synced. The old file stays on failure.
  int ReplaceFile(const std::string& dosName, const std::string& contents);

  // Files matching a DOS pattern (* and ?, name and extension parts,
  // case-insensitive) in the pattern's directory, names upper-cased and sorted
  // by name. Attribute 10h asks for directories too. 71 for an unmapped drive,
  // 76 for a missing directory; no match is an empty list and 0.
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
  };
  Channel& At(int channel);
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
