// Directory update: the update menu, the entry editor in the selected-number
// panel, the deleted-entry store, and the rewrite of the directory file after a
// deletion.
#include "tx66/directory/update.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "formats/directory_record.h"
#include "formats/text.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/panel/panel.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/menu123.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int Width = DirectoryRecord::FieldWidth;
constexpr int RecordLength = DirectoryRecord::RecordLength;
constexpr int EditorBarRow = 7;


const char* const WriteFailed = "Unable to write changes to directory!!!!";
const char* const FolderNotSynced = "Entry deleted, but the directory's folder could not be synced";
// The extensions of the rewrite's temporary file and of the backup.
const std::string TempExtension = "$$$";
const std::string BackupExtension = "BAK";

// The six texts of the update menu, in the order of its items.
const std::array<std::string, 6> UpdateItems = {
    "Add a new entry",         "Edit selected entry",           "Delete selected entry",
    "Copy entry to clipboard", "OOOPS - Restore deleted entry", "Quit - back to main menu",
};
enum UpdateItem { Add = 1, EditSelected, DeleteSelected, CopyToClipboard, Restore, QuitUpdate };

int Attribute(int fore, int back) { return (back & 7) * 16 + fore; }

// A pop-up list with the window colours, the clock on row 3 and no blanking;
// answers the item chosen, 0 when it was left.
int ChooseFromList(Program& p, const std::string& title, std::span<const std::string> items,
                   const std::string& where) {
  const ColourVariables& c = p.tk.Colours();
  std::string t = title, position = where;
  int rows = static_cast<int>(items.size()), shadow = 1, selection = 1, clockRow = 3;
  POPLIST(p.tk, t, rows, static_cast<int>(items.size()), items, c.WindowFore, c.WindowBack, c.WindowFore,
          c.WindowBack, position, shadow, selection, clockRow, 0);
  return selection;
}

std::vector<DirectoryRecord>& Slots(Program& p) {
  std::vector<DirectoryRecord>& slots = p.deleted.DeletedEntries;
  if (slots.size() < DeletedSlots + 1) slots.resize(DeletedSlots + 1);
  return slots;
}

// DirectoryEntries element index, the table grown when it is too short for it.
DirectoryRecord& Entry(Program& p, int index) {
  std::vector<DirectoryRecord>& entries = p.dir.DirectoryEntries;
  if (static_cast<int>(entries.size()) <= index) entries.resize(static_cast<size_t>(index) + 1);
  return entries[static_cast<size_t>(index)];
}

// Whole records in the file open on `channel`; 0 when its length cannot be had.
int64_t RecordsOn(Program& p, int channel) {
  int64_t bytes = 0;
  return Trapped(p.tk, p.m.Files().Length(channel, bytes)) != 0 ? 0 : bytes / RecordLength;
}

// Writes DirectoryEntries element index as file record index + 1 of the open
// directory file, through RecordBuffer. Entries in memory whose earlier
// appends failed are written first, so the file never gets a gap of zero
// bytes in their place. Answers false when a write or its sync failed; the
// file is then as it was: appended records are cut off again, and a record
// written in place gets its old bytes back.
bool WriteEntry(Program& p, int index) {
  DosFiles& files = p.m.Files();
  const int64_t inFile = RecordsOn(p, DirectoryChannel);
  if (p.tk.ErrorNumber != 0) return false;
  const int64_t first = std::clamp<int64_t>(inFile + 1, 2, index + 1);
  const bool inPlace = first <= inFile;
  std::string old;
  if (inPlace && Trapped(p.tk, files.GetRecord(DirectoryChannel, first, old)) != 0) return false;
  for (int64_t r = first; r <= index + 1; ++r) {
    p.dir.RecordBuffer = Entry(p, static_cast<int>(r - 1));
    if (Trapped(p.tk, files.PutRecord(DirectoryChannel, r, p.dir.RecordBuffer.Encode())) == 0) continue;
    // The error stays the one of the failed write.
    if (inPlace)
      files.PutRecord(DirectoryChannel, first, old);
    else
      files.Truncate(DirectoryChannel, inFile * RecordLength);
    return false;
  }
  NoteOwnWrite(p);
  return true;
}

// --- the entry editor ---

// The instruction window below the panel.
void DrawInstructions(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  int style = 1, explode = 0, shadow = 0;
  MAKEWIND(p.tk, 22, 25, 23, 57, style, c.WindowFore, c.WindowBack, explode, shadow, "");
  FastPrint(p.tk, "ENTER OR EDIT ENTRY - PRESS ESC", 22, 26, Attribute(c.WindowFore, c.WindowBack));
  FastPrint(p.tk, "OR RIGHT MOUSE BUTTON WHEN DONE", 23, 26, Attribute(c.WindowFore, c.WindowBack));
}

// The prefix window, so that the letters that may be typed into the phone
// number are in view with what they stand for.
void DrawPrefixes(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  int style = 4, explode = 0, shadow = 0;
  MAKEWIND(p.tk, 9, 4, 18, 29, style, c.WindowFore, c.WindowBack, explode, shadow, "       PREFIXES       ");
  for (int k = 1; k <= 10; ++k) {
    const std::string line = std::string(1, static_cast<char>(64 + k)) + ": " + p.Configuration.PrefixTable[k];
    FastPrint(p.tk, line.substr(0, 26), 8 + k, 4, Attribute(c.WindowFore, c.WindowBack));
  }
}

// Edits the six fields in the panel, Name first, ENTER or TAB moving on (after
// Note back to Name), until ESC.
void EditFields(Program& p, DirectoryRecord& entry) {
  const ColourVariables& c = p.tk.Colours();
  for (int field = 1;; field = field % DirectoryRecord::FieldCount + 1) {
    const int row = panel::FirstFieldRow + field - 1;
    std::string text = entry.Field(field);
    int16_t key = 0;
    Locate(p.tk, row, panel::FieldCol);
    do {
      // Other ending keys (arrows, function keys) stay in the field.
      SetPrintColours(p.tk, c.EditFore, c.EditBack);
      EditField(p.tk, text, panel::FieldCol, panel::FieldLastCol, key);
      entry.SetField(field, text);
    } while (key != key::Enter && key != key::Esc && key != key::Tab);
    if (key == key::Esc) return;
    FastPrint(p.tk, entry.Field(field), row, panel::FieldCol, Attribute(c.HighlightFore, c.WindowBack));
  }
}

// What became of a saved entry.
enum class Saved { Written, NotWritten, FileChanged };

// Saves the edited entry: a new or restored one is appended. NotWritten when
// the record did not reach the file; the entry is in memory all the same.
// FileChanged when another program has replaced or grown the file since it
// was read: nothing is written, the entry goes to the deleted-entry store
// (OOOPS - Restore brings it back into the file read again), and SelectedEntry
// is -1 so that the main menu reads the file again.
Saved SaveEntry(Program& p, const DirectoryRecord& entry, int16_t& index, int16_t& count, bool appended) {
  if (FileChanged(p)) {
    Entry(p, 0) = entry;  // element 0 is no entry: the store takes it from there
    StoreDeleted(p, 0);
    Entry(p, 0) = DirectoryRecord{};
    MessageBox(p.tk, "Directory file changed by another program - entry kept for OOOPS - Restore", 4);
    p.sel.SelectedEntry = -1;
    return Saved::FileChanged;
  }
  if (appended) {
    index = count;
    ++count;
    p.dir.RecordCount = count;
  }
  Entry(p, index) = entry;
  RebuildSortKeys(p);
  if (WriteEntry(p, index)) return Saved::Written;
  MessageBox(p.tk, WriteFailed, 4);
  return Saved::NotWritten;
}

// --- the rewrite after a deletion ---

// Writes the new directory file into base.$$$ on the rewrite channel: every
// record of the open file but file record removed, then syncs and closes it.
// base.$$$ (beside the file a linked base.DIR names) has the permission bits
// of base.DIR before anything is written into it, so a private directory file
// stays private. Records of the file beyond the loaded ones are carried over;
// entries held only in memory (their appends failed) are taken from memory.
// Answers false at the first failure.
bool WriteTemporaryFile(Program& p, const std::string& base, int removed, int count) {
  DosFiles& files = p.m.Files();
  Toolkit& tk = p.tk;
  Trapped(tk, files.OpenSibling(RewriteChannel, base + ".DIR", TempExtension));
  if (tk.ErrorNumber != 0) return false;

  const int64_t inFile = RecordsOn(p, DirectoryChannel);
  if (tk.ErrorNumber != 0) return false;
  const int64_t last = std::max<int64_t>(inFile, count);
  for (int64_t k = 1; k <= last && tk.ErrorNumber == 0; ++k) {
    if (k == removed) continue;
    std::string bytes;
    if (k <= inFile) {
      Trap(tk, files.GetRecord(DirectoryChannel, k, bytes));
      bytes.resize(RecordLength, '\0');
    } else {
      bytes = Entry(p, static_cast<int>(k - 1)).Encode();
    }
    if (tk.ErrorNumber == 0) Trap(tk, files.Write(RewriteChannel, bytes));
  }
  if (tk.ErrorNumber == 0) Trap(tk, files.Sync(RewriteChannel));
  const int closed = files.Close(RewriteChannel);
  if (tk.ErrorNumber == 0) Trap(tk, closed);
  return tk.ErrorNumber == 0;
}

// The failure window of a rewrite that did not take place.
void RewriteFailed(Program& p, const std::string& base) {
  DosFiles& files = p.m.Files();
  files.Close(RewriteChannel);
  files.RemoveSibling(base + ".DIR", TempExtension);

  AlertTones(p.tk);
  const int blue = 1;
  int style = 1, explode = 1, shadow = 1;
  MAKEWIND(p.tk, 12, 18, 17, 63, style, 140, blue, explode, shadow, "");
  const int text = Attribute(p.tk.Colours().HighlightFore, blue);
  FastPrint(p.tk, WriteFailed, 12, 20, text);
  FastPrint(p.tk, "Disk is probably full or write protected...", 13, 20, text);
  FastPrint(p.tk, "or you entered an improper file name...", 14, 20, text);
  FastPrint(p.tk, "Original directory file has been restored.", 16, 20, text);
  FastPrint(p.tk, "Press a key or button to continue...", 17, 20, text);
  AlertTones(p.tk);
  int16_t code = 0;
  WaitKeyOrClick(p.tk, code);
}

}  // namespace

void UpdateDirectory(Program& p, const std::string& base) {
  SelectionState& sel = p.sel;
  const int16_t s = sel.SelectedEntry;
  NewScreen(p.tk);
  const int item = ChooseFromList(p, "DIRECTORY UPDATE", UpdateItems, "0");
  // A file that takes no changes refuses them before anything is typed; the
  // selection stays, so the main menu loads the file again (and may get its
  // lock then).
  const bool changes = item == Add || item == EditSelected || item == DeleteSelected || item == Restore;
  if (changes && RefuseChange(p)) return;
  switch (item) {
    case Add:
      if (p.dir.RecordCount >= p.start.SizeLimit) {
        MessageBox(p.tk, "The directory file is full!", 4);
      } else {
        int16_t index = 0;
        EditEntry(p, index, base);
      }
      break;
    case EditSelected:
      if (s > 0) {
        int16_t index = s;
        EditEntry(p, index, base);
      } else {
        NoSelectionMessage(p);
        sel.SelectedEntry = 0;
      }
      break;
    case DeleteSelected:
      if (s > 0) {
        int16_t count = p.dir.RecordCount;
        NewScreen(p.tk);
        ShowSelected(p, 0);
        int choice = 0;
        ConfirmDelete(p, choice);
        if (choice == 1)
          DeleteEntry(p, base, count);
        else
          sel.SelectedEntry = 0;
      } else {
        NoSelectionMessage(p);
      }
      break;
    case CopyToClipboard:
      if (s > 0) {
        StoreDeleted(p, s);
        sel.SelectedEntry = 0;
        MessageBox(p.tk, "Entry successfully saved to clipboard", 2);
      } else {
        NoSelectionMessage(p);
      }
      break;
    case Restore: {
      DeletedStore& store = p.deleted;
      if (store.DeletedCount == 0) {
        MessageBox(p.tk, "There is no deleted entry to restore", 4);
        sel.SelectedEntry = 0;
        break;
      }
      std::vector<DirectoryRecord>& slots = Slots(p);
      std::vector<std::string> names;
      for (int k = 1; k <= store.DeletedCount; ++k) names.push_back(PadField(slots[k].Name, Width));
      NewScreen(p.tk);
      StatusLine(p.tk, "ESC or right mouse button to cancel");
      if (int k = ChooseFromList(p, "SELECT ENTRY TO RESTORE", names, "8:26"); k != 0) {
        slots[0] = slots[k];
        int16_t index = -1;
        EditEntry(p, index, base);
      }
      break;
    }
    default:  // Quit, ESC or the right button
      sel.SelectedEntry = 0;
  }
}

void EditEntry(Program& p, int16_t& index, const std::string& base) {
  if (RefuseChange(p)) return;
  int16_t count = p.dir.RecordCount;
  const bool isNew = index == 0;
  const bool isRestore = index == -1;
  const int16_t sizeLimit = p.start.SizeLimit;
  int choice = editor::None;  // the choice made last time in this call

  for (;;) {  // the full checks and the record from its source
    if (isRestore && count >= sizeLimit) {
      MessageBox(p.tk, "Can't restore - the directory file is full!", 4);
      return;
    }
    if (isNew && count >= sizeLimit) {
      MessageBox(p.tk, "Last record saved but the directory file is now full!", 4);
      return;
    }
    DirectoryRecord entry = isRestore ? Slots(p)[0] : isNew ? DirectoryRecord{} : Entry(p, index);

    bool refill = false;
    while (!refill) {  // the form, with the values typed so far
      NewScreen(p.tk);
      if (isRestore) p.sel.SelectedEntry = SelectedCode(PanelShows::RestoreSlot);
      else if (isNew) p.sel.SelectedEntry = SelectedCode(PanelShows::EmptyForm);
      ShowSelected(p, 0);
      DrawInstructions(p);
      DrawPrefixes(p);
      EditFields(p, entry);
      ShowCursor(p.tk, false);

      bool edit = false;
      while (!edit && !refill) {
        EditorChoice(p, EditorBarRow, choice);
        switch (choice) {
          case editor::Save:
            // A name starting with a blank (an empty one too) cannot be saved.
            if (entry.Name[0] == ' ') break;
            if (SaveEntry(p, entry, index, count, isNew || isRestore) == Saved::FileChanged) {
              index = 0;
              return;
            }
            index = 0;
            if (!isNew) {
              p.sel.SelectedEntry = 0;
              return;
            }
            refill = true;  // the next new entry
            break;
          case editor::Cancel:
            refill = true;
            break;
          case editor::Edit:
            edit = true;
            break;
          default:  // Quit
            p.sel.SelectedEntry = 0;
            return;
        }
      }
    }
  }
}

void StoreDeleted(Program& p, int index) {
  DeletedStore& store = p.deleted;
  std::vector<DirectoryRecord>& slots = Slots(p);
  if (store.DeletedCount >= DeletedSlots) {
    std::move(slots.begin() + 2, slots.begin() + DeletedSlots + 1, slots.begin() + 1);
    store.DeletedCount = DeletedSlots;
  } else {
    ++store.DeletedCount;
  }
  slots[store.DeletedCount] = Entry(p, index);
}

void DeleteEntry(Program& p, const std::string& base, int16_t& count) {
  SelectionState& sel = p.sel;
  DosFiles& files = p.m.Files();
  Toolkit& tk = p.tk;
  const int16_t s = sel.SelectedEntry;
  if (RefuseChange(p)) return;

  NewScreen(tk);
  const ColourVariables& c = tk.Colours();
  int style = 1, explode = 1, shadow = 1;
  MAKEWIND(tk, 12, 18, 12, 60, style, c.MessageFore, c.WindowBack, explode, shadow, "");
  FastPrint(tk, "Updating directory file...please wait...", 12, 20, Attribute(c.PanelBack, c.WindowBack));
  ShowNow(tk);

  bool replaced = false;
  if (WriteTemporaryFile(p, base, s + 1, count)) {
    sel.SelectedEntry = -1;  // the main menu reloads the directory
    --count;
    // base.$$$ takes the place of base.DIR, which becomes base.BAK as well, so
    // that at every moment there is a whole base.DIR.
    if (Trapped(tk, files.Close(DirectoryChannel)) == 0)
      Trapped(tk, files.ReplaceFromSibling(base + ".DIR", TempExtension, BackupExtension, replaced));
  }
  if (!replaced) {
    RewriteFailed(p, base);
    StoreDeleted(p, s);
    return;
  }

  p.dir.RecordCount = count;
  // The new file is in place; a folder that cannot be synced may lose the
  // rename in a crash, which the user is told as what it is: a warning.
  if (tk.ErrorNumber != 0) MessageBox(tk, FolderNotSynced, 4);
  StoreDeleted(p, s);
}
