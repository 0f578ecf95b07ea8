// The converter's dialogue and main sequence.
#include "conv3to6/dialogue.h"

#include <cstdint>
#include <sys/stat.h>

#include "conv3to6/convert.h"
#include "formats/directory_record.h"
#include "formats/text.h"
#include "formats/utf8.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/file_lock.h"

// --- the console ---

void Console::Print(std::string_view text) {
  if (text.empty()) return;
  Put(text);
  lineOpen_ = text.back() != '\n';
}

void Console::CloseLine() {
  if (lineOpen_) Print("\n");
}

bool Console::ReadLine(std::string& line) {
  if (!GetLine(line)) return false;
  if (!EchoesLines()) Put(ShownTyped(line) + "\n");
  lineOpen_ = false;
  return true;
}

std::string ShownTyped(std::string_view text) { return TerminalSafe(text); }

std::optional<bool> AskYesNo(Console& console, const std::string& question) {
  console.ShowCursor();
  console.Print(question + " (Y/N): ");
  char key = 0;
  while (console.ReadKey(key)) {
    if (key == 'Y' || key == 'y') return true;
    if (key == 'N' || key == 'n') return false;
  }
  return std::nullopt;
}

// --- the main sequence ---

namespace {

constexpr int OldFileChannel = 2;
constexpr const char* ProgramName = "conv3to6";

// A failure that ends the run: its error number and what was being done,
// followed by what that leaves.
struct Fatal {
  int number;
  std::string doing;
};

// The run ends because another program holds a file it would change.
struct InUse {
  std::string message;
};

void Check(int number, const std::string& doing) {
  if (number != err::None) throw Fatal{number, doing};
}

// A failure after the file is in place (its folder could not be synced): the
// run goes on, and the user is told that a crash may still lose the change.
void Warn(Console& console, int number, const std::string& doing) {
  if (number == err::None) return;
  console.CloseLine();
  console.Error(std::string(ProgramName) + ": warning: " + err::Name(number) + " " + doing);
}

// A file as the messages name it: a DOS name as the converter spells it; a
// host path as it is on the disk, its folders (and the file, where it exists)
// spelt as they were found, relative to the current folder where it was typed
// so.
std::string ShownFile(const DosFiles& files, const std::string& name) {
  std::string host;
  if (!IsHostPath(name) || files.Resolve(name, host) != err::None) return ShownTyped(name);
  std::string here;
  if (name.front() != '/' && files.Resolve(".", here) == err::None && host.rfind(here + "/", 0) == 0)
    host.erase(0, here.size() + 1);
  return ShownTyped(host);
}

// The old file's whole contents.
int ReadOldFile(DosFiles& files, const std::string& name, std::string& bytes) {
  int e = files.Open(OldFileChannel, name, FileMode::Input);
  if (e == err::None) e = files.ReadAll(OldFileChannel, bytes);
  files.Close(OldFileChannel);
  return e;
}

// True when two names are one file: the same name, a link to it, or another
// name of it.
bool SameFile(const DosFiles& files, const std::string& a, const std::string& b) {
  std::string hostA, hostB;
  struct stat statA, statB;
  return files.Resolve(a, hostA) == err::None && files.Resolve(b, hostB) == err::None &&
         ::stat(hostA.c_str(), &statA) == 0 && ::stat(hostB.c_str(), &statB) == 0 &&
         statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
}

// Asks for the old file until one is given that can be converted. False when
// the answer is empty or the input has ended: the run ends with nothing written.
// `read` is Ok, or EndsInsideEntry for a file whose whole entries are
// converted before the run ends with its error.
bool AskForOldFile(Console& console, DosFiles& files, ConverterNames& names, OldDirectory& old,
                   OldFileResult& read) {
  for (;;) {
    console.Print("\n");
    console.Print("Enter file to convert: ");
    std::string typed;
    if (!console.ReadLine(typed) || typed.empty()) return false;
    names = SplitConverterName(typed);
    const std::string oldFile = ShownFile(files, names.OldFile);

    std::string bytes;
    const int e = ReadOldFile(files, names.OldFile, bytes);
    if (e == err::FileNotFound) {
      console.Print("\nFile '" + oldFile + "' doesn't exist\n");
      continue;
    }
    Check(e, "reading " + oldFile);
    // The new file is written as NEW.DIR beside the old one, which must not
    // be the old file itself (by its name or through a link).
    if (names.Base == "NEW" || SameFile(files, names.OldFile, names.NewFile)) {
      console.Print(oldFile + " cannot be converted: it is " + ShownFile(files, names.NewFile) +
                    ", which the new directory is written to. Rename it first.\n");
      continue;
    }
    switch (read = ParseOldDirectory(bytes, old)) {
      case OldFileResult::Ok:
      case OldFileResult::EndsInsideEntry: return true;
      case OldFileResult::NotValid:
        console.Print(ShownTyped(names.Base) + " is not a valid TELOX ver 3 to 5 directory\n");
        continue;
      case OldFileResult::EndsInsideHeader:
        throw Fatal{err::InputPastEnd, "in " + oldFile + ": it ends inside its header; nothing has been written"};
    }
  }
}

// "Entry 3 (JOHN SMITH): Name, Phone cut to 32 characters".
std::string CutLine(const CutEntry& cut) {
  std::string fields;
  for (const std::string& field : cut.Fields) fields += (fields.empty() ? "" : ", ") + field;
  return "Entry" + NumberText(cut.Number) + "(" + cp437::ToUtf8(cut.Name) + "): " + fields + " cut to" +
         NumberText(DirectoryRecord::FieldWidth) + "characters\n";
}

// Puts the new file in the old one's place, keeping the old one as the backup:
// the old backup goes, the backup name becomes a second name of the old file,
// the new file is renamed over the old name, and the folder is synced. The old
// file has a name at every moment, and a failure leaves it as it was. A
// linked old file stays a link: the file it names is replaced. The old file's
// lock is taken first, so that a tx66 that has it open is not left writing a
// file that has gone.
void RenameIntoPlace(Console& console, DosFiles& files, const ConverterNames& names) {
  const std::string oldFile = ShownFile(files, names.OldFile), newFile = ShownFile(files, names.NewFile),
                    backup = ShownFile(files, names.BackupFile);
  const std::string unchanged = "; " + oldFile + " is as it was";
  std::string inUse;
  if (LockForChange(files, names.OldFile, oldFile, inUse) == err::PermissionDenied)
    throw InUse{inUse + "; " + newFile + " holds the converted directory"};
  bool replaced = false;
  const int e = files.ReplaceWithFile(names.OldFile, names.NewFile, "BAK", replaced);
  if (replaced) {
    Warn(console, e, "syncing the folder of " + oldFile + "; the new file is in place, the old one is " + backup);
    return;
  }
  const bool backedUp = SameFile(files, names.OldFile, names.BackupFile);
  Check(e, "putting " + newFile + " in the place of " + oldFile + unchanged +
               (backedUp ? " (and " + backup + " holds it too)" : ""));
}

// An existing NEW.DIR is replaced only when the user says so, under its lock
// (a tx66 may have it open), and kept as NEW.BAK. False when the user says no
// or the input ends: nothing is written.
bool MayReplaceNewFile(Console& console, DosFiles& files, const ConverterNames& names) {
  const std::string newFile = ShownFile(files, names.NewFile);
  std::string inUse;
  if (LockForChange(files, names.NewFile, newFile, inUse) == err::PermissionDenied)
    throw InUse{inUse + "; nothing has been written"};
  if (!files.Exists(names.NewFile)) return true;
  const std::string kept = ShownFile(files, names.Directory + "NEW.BAK");
  const std::optional<bool> replace =
      AskYesNo(console, newFile + " exists already. Replace it (the old one is kept as " + kept + ")?");
  console.CloseLine();
  if (replace && *replace) return true;
  console.Print("Nothing has been written.\n");
  return false;
}

void Convert(Console& console, DosFiles& files) {
  console.ClearScreen();
  ConverterNames names;
  OldDirectory old;
  OldFileResult read = OldFileResult::Ok;
  if (!AskForOldFile(console, files, names, old, read)) return;
  if (!MayReplaceNewFile(console, files, names)) return;
  const std::string oldFile = ShownFile(files, names.OldFile), newFile = ShownFile(files, names.NewFile);
  const std::string unchanged = "; " + oldFile + " is as it was";

  const std::optional<bool> config =
      AskYesNo(console, "Do you want to create a config file from the config info in this file?");
  if (!config) return;
  if (*config) {
    const std::string configFile = ShownFile(files, names.ConfigFile);
    Check(files.ReplaceFile(names.ConfigFile, FormatConfigurationFile(ConfigurationFromOld(old))),
          "writing " + configFile + unchanged);
    console.Print("\nA config file '" + configFile + "' has been written.\n");
  }

  // The new file holds the old file's entries: it gets the old file's
  // permission bits, so a private directory stays private.
  bool replaced = false;
  const int written = files.ReplaceFile(names.NewFile, NewDirectoryBytes(old), "BAK", replaced);
  if (replaced) {
    Warn(console, written, "syncing the folder of " + newFile + "; " + newFile + " is written");
  } else {
    Check(written, "writing " + newFile + unchanged);
  }
  Check(files.CopyPermissions(names.OldFile, names.NewFile),
        "giving " + newFile + " the permissions of " + oldFile + unchanged);
  const int64_t converted = static_cast<int64_t>(old.Entries.size());
  if (read == OldFileResult::EndsInsideEntry) {
    for (const CutEntry& cut : CutEntries(old)) console.Print(CutLine(cut));
    throw Fatal{err::InputPastEnd, "in " + oldFile + ": it ends early, inside entry" + NumberStr(converted + 1) +
                                       "; entries converted into " + newFile + ":" + NumberStr(converted)};
  }
  console.Print("\nA phone directory '" + newFile + "' has been written containing" +
                NumberText(static_cast<int64_t>(old.Entries.size())) + "records.\n");
  for (const CutEntry& cut : CutEntries(old)) console.Print(CutLine(cut));

  const std::optional<bool> rename = AskYesNo(console, "Want to rename " + newFile + " to " + oldFile + "?");
  if (!rename || !*rename) return;
  RenameIntoPlace(console, files, names);
  console.Print("\n" + oldFile + " has been renamed " + ShownFile(files, names.BackupFile) + "\n");
  console.Print("The new file has been named " + oldFile + "\n");
}

}  // namespace

int RunConverter(Console& console, DosFiles& files) {
  try {
    Convert(console, files);
  } catch (const Fatal& fatal) {
    console.CloseLine();
    console.Error(std::string(ProgramName) + ": " + err::Name(fatal.number) + " " + fatal.doing);
    return 1;
  } catch (const InUse& inUse) {
    console.CloseLine();
    console.Error(std::string(ProgramName) + ": " + inUse.message);
    return ExitInUse;
  }
  console.CloseLine();
  return 0;
}
