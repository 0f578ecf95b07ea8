#pragma once
// The conversion of an old directory file (versions 3 to 5) into the current
// directory file and, on request, a TELOX.CFG.
//
// The old file is a text file read as items (formats/items.h), in order: an
// identification holding "TELOX3", the display flags A (A mod 2 the monochrome
// choice, A div 2 the screen-blanking switch), the sound switch, the dial type
// (non-zero: tone), the modem initialisation string, the ten prefixes A to J,
// and then three texts per entry: name, telephone number, note.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/config_file.h"

// One entry of an old directory file, its texts as read (not yet cut).
struct OldEntry {
  std::string Name;
  std::string Phone;
  std::string Note;
};

// What an old directory file holds.
struct OldDirectory {
  int16_t DisplayFlags = 0;
  int16_t SoundSwitch = 0;
  int16_t DialType = 0;
  std::string ModemInit;
  std::array<std::string, 10> Prefixes;
  std::vector<OldEntry> Entries;
};

enum class OldFileResult {
  Ok,
  NotValid,          // no "TELOX3" in the identification, or a setting that is not a number
  EndsInsideHeader,  // the file is empty or ends before the ten prefixes
  EndsInsideEntry,   // the file ends after one or two texts of an entry
};

// Reads the contents of an old directory file. On EndsInsideEntry the settings
// and the whole entries before the broken one are in `old`.
OldFileResult ParseOldDirectory(std::string_view bytes, OldDirectory& old);

// The settings of the configuration file written from an old file: the
// monochrome choice A mod 2 and the screen-blanking switch A div 2 of the
// display flags A (remainder and quotient of the division cut toward 0, as the
// old program computed them), each stored as 1 when it is not 0; the sound
// switch and the dial type as read, the modem string and the prefixes;
// everything else 0 or empty.
ConfigurationData ConfigurationFromOld(const OldDirectory& old);

// The bytes of the new directory file: the converter's header record, then
// one record per entry with the name, number and note padded or cut to 32
// characters, blank address lines and Reserved 0.
std::string NewDirectoryBytes(const OldDirectory& old);

// An entry whose texts did not fit the record's 32 characters.
struct CutEntry {
  int Number = 0;                   // 1 for the first entry of the file
  std::string Name;                 // as the new record holds it, without trailing blanks
  std::vector<std::string> Fields;  // "Name", "Phone", "Note", in that order
};

// The entries that lose characters in the new file.
std::vector<CutEntry> CutEntries(const OldDirectory& old);

// The files of one conversion, named from the answer the user typed.
struct ConverterNames {
  std::string Directory;  // empty, or ending in "\", "/" or ":"
  std::string Base;       // the base name, upper case, without extension
  std::string OldFile;    // Directory + Base + ".DIR"
  std::string NewFile;    // Directory + "NEW.DIR"
  std::string ConfigFile; // Directory + "TELOX.CFG"
  std::string BackupFile; // Directory + Base + ".BAK"
};

// Splits a typed file name (upper-cased, but for the folders of a host path,
// one with "/" in it): the directory part runs to the last "\" or "/" (or,
// when there is none, to the first ":"); in the rest everything from the first
// "." on is dropped and blanks are trimmed. A typed extension is therefore
// always replaced by ".DIR", and a dot in a folder name does not cut the path.
ConverterNames SplitConverterName(std::string_view typed);
