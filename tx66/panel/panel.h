#pragma once
// The selected-number panel: the framed window on rows 11 to 17 that shows the
// selected entry (or the number from the keyboard, an empty form, the restore
// slot), its geometry, which the entry editor edits in, and the choice bars the
// entry and prefix editors share.
#include <cstdint>

#include "formats/directory_record.h"

struct Program;

namespace panel {
// The interior of the panel's window.
constexpr int Top = 11;
constexpr int Left = 39;
constexpr int Bottom = 17;
constexpr int Right = 78;
// The rows of Name .. Note and the column their values start in (the labels
// start in LabelCol).
constexpr int FirstFieldRow = 12;
constexpr int LabelCol = 40;
constexpr int FieldCol = 47;
constexpr int FieldLastCol = FieldCol + DirectoryRecord::FieldWidth - 1;
}  // namespace panel

// What SelectedEntry names: an entry of DirectoryEntries when above 0, else
// one of these. The codes are the ones SelectedEntry holds.
enum class PanelShows : int16_t {
  AsItIs = 0,           // the selected texts as they are
  KeyboardNumber = -1,  // the number typed at the keyboard
  EmptyForm = -2,       // a new entry being added
  RestoreSlot = -3,     // the restore work slot of the deleted-entry store
};

// The SelectedEntry code of what the panel is to show.
constexpr int16_t SelectedCode(PanelShows shows) { return static_cast<int16_t>(shows); }

// Fills the selected texts from SelectedEntry (an entry, or what PanelShows
// names), expands the prefix letters of SelectedPhone when applyPrefix is not
// 0, and draws the selected-number panel.
void ShowSelected(Program& p, int applyPrefix);
// Fills the selected texts from SelectedEntry, as ShowSelected does, without
// drawing the panel.
void FillSelectedTexts(Program& p);
// Expands the prefix letters of SelectedPhone unless they are expanded already
// (a prefix may itself hold a letter A to J), so that the number shown in the
// panel is the number dialled and the number logged.
void ExpandSelectedPhone(Program& p);
// "No number has been selected yet" in the message window for 4 seconds.
void NoSelectionMessage(Program& p);

// The words of the editors' choice bar, as EditorChoice answers them.
namespace editor {
constexpr int None = 0;
constexpr int Save = 1;
constexpr int Cancel = 2;
constexpr int Edit = 3;
constexpr int Quit = 4;
}  // namespace editor

// The SAVE CANCEL EDIT QUIT bar on the given row; choice is the word
// highlighted first and receives the word chosen (editor::Save .. Quit). A bar
// left with ESC or the right button is shown again with QUIT highlighted, so
// the answer is never editor::None.
void EditorChoice(Program& p, int row, int& choice);

// The DELETE / CANCEL bar on row 21; choice receives 1 for DELETE.
void ConfirmDelete(Program& p, int& choice);
