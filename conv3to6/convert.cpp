// Reading an old directory file and building the new directory file and the
// configuration from it.
#include "conv3to6/convert.h"

#include "formats/directory_record.h"
#include "formats/items.h"
#include "formats/text.h"
#include "platform/dos_path.h"

namespace {
constexpr std::string_view OldMark = "TELOX3";
constexpr int Width = DirectoryRecord::FieldWidth;

// Ok, or what is wrong with the header: the file ends inside it (an empty
// file included), or it is no old directory file.
OldFileResult ReadSettings(ItemReader& items, OldDirectory& old) {
  const auto failed = [](ItemResult r) {
    return r == ItemResult::PastEnd ? OldFileResult::EndsInsideHeader : OldFileResult::NotValid;
  };
  std::string identification;
  if (ItemResult r = items.ReadText(identification); r != ItemResult::Ok) return failed(r);
  if (identification.find(OldMark) == std::string::npos) return OldFileResult::NotValid;
  for (int16_t* value : {&old.DisplayFlags, &old.SoundSwitch, &old.DialType})
    if (ItemResult r = items.ReadInteger(*value); r != ItemResult::Ok) return failed(r);
  if (ItemResult r = items.ReadText(old.ModemInit); r != ItemResult::Ok) return failed(r);
  for (std::string& prefix : old.Prefixes)
    if (ItemResult r = items.ReadText(prefix); r != ItemResult::Ok) return failed(r);
  return OldFileResult::Ok;
}
}  // namespace

OldFileResult ParseOldDirectory(std::string_view bytes, OldDirectory& old) {
  old = OldDirectory();
  ItemReader items(bytes);
  if (OldFileResult r = ReadSettings(items, old); r != OldFileResult::Ok) return r;
  while (!items.AtEnd()) {
    OldEntry entry;
    for (std::string* text : {&entry.Name, &entry.Phone, &entry.Note})
      if (items.ReadText(*text) != ItemResult::Ok) return OldFileResult::EndsInsideEntry;
    old.Entries.push_back(std::move(entry));
  }
  return OldFileResult::Ok;
}

ConfigurationData ConfigurationFromOld(const OldDirectory& old) {
  ConfigurationData data;
  // A mod 2 and A div 2 (C++ cuts toward 0 as the old program did): 4 gives
  // 0 and 2, -1 gives -1 and 0. A switch holds 0 or 1 (setup's exclusive-or
  // with 1 could never turn a 2 off), so what is not 0 is on.
  data.UseMono = old.DisplayFlags % 2 != 0 ? 1 : 0;
  data.ScreenBlanking = old.DisplayFlags / 2 != 0 ? 1 : 0;
  data.SoundOn = old.SoundSwitch;
  data.ToneDialing = old.DialType;
  data.UpperCaseLabels = 0;
  data.DemonDelay = 0;
  data.SortType = 0;
  data.PackedColours = 0;
  data.ModemInit = old.ModemInit;
  data.PrefixTable = old.Prefixes;
  return data;
}

std::string NewDirectoryBytes(const OldDirectory& old) {
  std::string bytes = ConverterDirectoryHeader().Encode();
  for (const OldEntry& entry : old.Entries) {
    DirectoryRecord record;  // blank address lines, Reserved 0
    record.Name = PadField(entry.Name, Width);
    record.Phone = PadField(entry.Phone, Width);
    record.Note = PadField(entry.Note, Width);
    bytes += record.Encode();
  }
  return bytes;
}

std::vector<CutEntry> CutEntries(const OldDirectory& old) {
  std::vector<CutEntry> cuts;
  for (size_t i = 0; i < old.Entries.size(); ++i) {
    const OldEntry& entry = old.Entries[i];
    CutEntry cut;
    if (entry.Name.size() > Width) cut.Fields.push_back("Name");
    if (entry.Phone.size() > Width) cut.Fields.push_back("Phone");
    if (entry.Note.size() > Width) cut.Fields.push_back("Note");
    if (cut.Fields.empty()) continue;
    cut.Number = static_cast<int>(i) + 1;
    cut.Name = TrimRight(PadField(entry.Name, Width));
    cuts.push_back(std::move(cut));
  }
  return cuts;
}

ConverterNames SplitConverterName(std::string_view typed) {
  const size_t separator = typed.find_last_of("\\/");
  std::string directory = separator == std::string::npos ? "" : std::string(typed.substr(0, separator + 1));
  // A host path's folders are found as typed first, so they keep their case.
  if (!IsHostPath(directory)) directory = Upper(directory);
  // SplitPath on the last component: it drops the extension and moves a
  // drive ("A:LIST") into the directory part.
  std::string base = Upper(typed.substr(directory.size()));
  std::string drive;
  int16_t changed = 0;
  SplitPath(base, drive, changed);
  directory += drive;

  ConverterNames names;
  names.Directory = directory;
  names.Base = base;
  names.OldFile = directory + base + ".DIR";
  names.NewFile = directory + "NEW.DIR";
  names.ConfigFile = directory + "TELOX.CFG";
  names.BackupFile = directory + base + ".BAK";
  return names;
}
