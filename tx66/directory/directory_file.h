#pragma once
// The directory file: creating, opening, validating and loading it into memory.
#include <cstdint>
#include <string>

struct Program;

// The channel of the open directory file.
constexpr int DirectoryChannel = 2;

// The message that refuses a change of the open directory file, or nullptr
// when it takes changes: "Directory in use by another TELOX - read only" or
// "Directory file is read-only".
const char* ReadOnlyMessage(const Program& p);
// Refuses a change when the open directory file takes none: shows the
// message in the message window for 4 seconds and answers true. A file opened
// while another program held it is locked now if that program has let it go.
// A file that another program has replaced or grown since this program last
// read or wrote it is refused too, with ChangedMessage, and SelectedEntry set
// to -1 so that the main menu reads it again: nothing is written into a file
// that no longer holds the directory.
bool RefuseChange(Program& p);
inline constexpr const char* ChangedMessage = "Directory file changed by another program - it is read again";
// True when the directory file's name no longer leads to the file as this
// program left it (another file, another length, or none).
bool FileChanged(Program& p);
// Takes the open file's stamp after this program has written it.
void NoteOwnWrite(Program& p);

// -1 when the named file can be opened for reading, 0 otherwise (closes channel 2).
int FileExists(Program& p, const std::string& file);
// Opens a directory file on channel 2; error is left unchanged on success, else
// 53, the open's error number, or 999 (not a directory file). The program
// locks the file it opens (the lock of the file open before is given up); a
// file another program holds, or one that cannot be written, is opened for
// reading only, and Access says why.
void OpenDirectory(Program& p, const std::string& file, int16_t& error);
// Opens DirectoryPath + DirectoryName + ".DIR" and loads its entries; on failure
// reports it, empties DirectoryName and sets error.
void LoadDirectory(Program& p, int16_t& error);
// Creates base + ".DIR" with its header record; error 0 or the open's number.
void CreateDirectoryFile(Program& p, const std::string& base, int16_t& error);
// Creates DirectoryEntries and ListLines (SizeLimit + 2 elements, element 0
// unused) under the size trap, lowering SizeLimit by 100 while a table is too
// large, then SortKeys (SizeLimit + 1 elements).
void CreateTables(Program& p);
