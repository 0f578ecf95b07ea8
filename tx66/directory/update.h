#pragma once
// Directory update: adding, editing, deleting, restoring and copying entries.
//
// Every saved entry is written into the open directory file at once. A
// deletion rewrites the whole file through base.$$$ and keeps the previous
// file as base.BAK. Deleted and copied entries go to the deleted-entry store
// (p.deleted), from which they can be restored as new entries, also into
// another directory file.
#include <cstdint>
#include <string>

struct Program;

// The channel of the temporary file of the rewrite after a deletion.
constexpr int RewriteChannel = 5;
// The deleted-entry store keeps this many entries (slots 1 to 10; slot 0 is
// the restore work slot).
constexpr int DeletedSlots = 10;

// The update menu for the directory file base + ".DIR" (base = DirectoryPath +
// DirectoryName). On return a SelectedEntry other than 0 asks the main menu to
// reload the directory: -1 after a deletion, the old index after a failed
// deletion, -2 after an add loop that filled the file, and unchanged where
// nothing was done (Add refused as full, no entry selected, a restore refused
// as full or cancelled); 0 in every other case.
void UpdateDirectory(Program& p, const std::string& base);

// The entry editor in the selected-number panel. index > 0 edits that entry of
// DirectoryEntries; 0 adds new entries in a loop; -1 restores the work slot of
// DeletedEntries as a new entry. index is 0 on the way out after a save.
void EditEntry(Program& p, int16_t& index, const std::string& base);

// Puts DirectoryEntries element index into the deleted-entry store; when the
// store is full the oldest entry is lost.
void StoreDeleted(Program& p, int index);

// Removes the entry SelectedEntry names from the file base + ".DIR" by
// rewriting it: base.$$$ is written whole and synced, base.DIR becomes base.BAK
// as well, and base.$$$ is renamed over base.DIR. Records beyond the loaded
// ones are carried over. count (RecordCount on entry) is one less after a
// successful rewrite. On failure the directory file is the unchanged original
// and the failure window says so. The removed entry goes to the store either
// way. SelectedEntry is -1 afterwards, or the old index when the rewrite failed
// before the directory file was closed.
void DeleteEntry(Program& p, const std::string& base, int16_t& count);
