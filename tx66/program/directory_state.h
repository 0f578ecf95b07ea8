#pragma once
// The in-memory directory: the entries of the open directory file, their sort
// keys in display order, and the lines of the directory list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/directory_record.h"
#include "formats/field_text.h"
#include "formats/text.h"
#include "platform/dos_files.h"

struct SortKey {
  FieldText Key;  // 32 characters
  int16_t RecordNumber = 0;
};

// Whether the open directory file takes changes, and why not.
enum class DirectoryAccess : uint8_t {
  Writable,
  InUse,     // another program has it loaded and holds its lock
  ReadOnly,  // no write permission, or a read-only medium
};

struct DirectoryState {
  // Records of the open file including the header, at most SizeLimit.
  int16_t RecordCount = 0;
  // Element i (1-based; element 0 unused) holds file record i + 1.
  std::vector<DirectoryRecord> DirectoryEntries;
  // Element i (1-based) is the i-th entry in display order.
  std::vector<SortKey> SortKeys;
  // The directory list's lines in display order (1-based).
  std::vector<std::string> ListLines;
  // The buffer through which every record of the open file is read and written.
  DirectoryRecord RecordBuffer;
  // Set by every open of the directory file; changes are refused unless
  // Writable.
  DirectoryAccess Access = DirectoryAccess::Writable;
  // The directory file as opened (its name) and as this program last left it
  // (the file the name led to and its length), so that a change by another
  // program is seen before anything is written into a file that has gone.
  std::string LoadedFile;
  FileStamp Loaded;
};

// The deleted-entry store: the ten entries deleted or copied last, and the
// restore work slot.
struct DeletedStore {
  std::vector<DirectoryRecord> DeletedEntries;  // elements 0 (work slot) to 10
  int16_t DeletedCount = 0;
};
