// The selected-number panel, and the choice bars of the entry and prefix
// editors.
#include "tx66/panel/panel.h"

#include <array>
#include <string>

#include "formats/prefix.h"
#include "formats/text.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/menu123.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int ConfirmBarRow = 21;
constexpr double MessageSeconds = 4;

// One field of the panel: the label and the value from FieldCol, cut to the
// panel's width so that a long expanded number never runs over the frame.
void PanelLine(Program& p, int row, int col, const std::string& text) {
  const ColourVariables& c = p.tk.Colours();
  // Both starting columns give the same right edge: text from LabelCol gets 47 - 40 = 7 cells more
  // than FieldWidth, just the length of a label such as "Name:  ", and text from FieldCol gets
  // FieldWidth alone.
  const size_t width = static_cast<size_t>(panel::FieldCol - col + DirectoryRecord::FieldWidth);
  // The attribute holds the background in its high four bits; the mask keeps 0 to 7, so a
  // background of 9 is drawn as 1 and the top bit, blinking in text mode, stays clear.
  FastPrint(p.tk, text.substr(0, width), row, col, (c.WindowBack & 7) * 16 + c.HighlightFore);
}

// The selected texts from a record, without their trailing blanks.
void FillFrom(SelectionState& s, const DirectoryRecord& r) {
  s.SelectedName = TrimRight(r.Name);
  s.SelectedAddress1 = TrimRight(r.Address1);
  s.SelectedAddress2 = TrimRight(r.Address2);
  s.SelectedAddress3 = TrimRight(r.Address3);
  s.SelectedPhone = TrimRight(r.Phone);
  s.SelectedNote = TrimRight(r.Note);
  // The phone copied above has its prefix letters again, so the flag must fall with it; left set,
  // ExpandSelectedPhone would skip the new number.
  s.SelectedPhoneExpanded = false;
}

// The selected texts for what SelectedEntry names; the keyboard number keeps
// its phone, AsItIs keeps everything.
void FillSelection(Program& p) {
  SelectionState& s = p.sel;
  if (s.SelectedEntry > 0) {
    // A number past the end of the directory leaves the previous texts and the flag standing.
    if (s.SelectedEntry < static_cast<int>(p.dir.DirectoryEntries.size()))
      FillFrom(s, p.dir.DirectoryEntries[s.SelectedEntry]);
    return;
  }
  switch (static_cast<PanelShows>(s.SelectedEntry)) {
    case PanelShows::KeyboardNumber:
      // SelectedPhone and its expanded flag are left alone here, so a keyboard number that was
      // already expanded is not expanded a second time.
      s.SelectedName = "Number from Keyboard";
      s.SelectedAddress1.clear();
      s.SelectedAddress2.clear();
      s.SelectedAddress3.clear();
      s.SelectedNote.clear();
      break;
    case PanelShows::EmptyForm:
      FillFrom(s, DirectoryRecord{});
      break;
    case PanelShows::RestoreSlot:
      // The restore slot is element 0; with no elements the texts stay as they were.
      if (!p.deleted.DeletedEntries.empty()) FillFrom(s, p.deleted.DeletedEntries[0]);
      break;
    case PanelShows::AsItIs:
      break;
  }
}

}  // namespace

void FillSelectedTexts(Program& p) { FillSelection(p); }

void ShowSelected(Program& p, int applyPrefix) {
  SelectionState& s = p.sel;
  // Filling comes before expanding, because for an entry it puts the unexpanded phone back and
  // clears the flag.
  FillSelection(p);
  if (applyPrefix != 0) ExpandSelectedPhone(p);

  const ColourVariables& c = p.tk.Colours();
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(p.tk, panel::Top, panel::Left, panel::Bottom, panel::Right, style, c.WindowFore, c.WindowBack, explode,
           shadow, " S E L E C T E D    N U M B E R ");
  // Six rows follow, 12 to 17, so the note lands on panel::Bottom.
  const int row = panel::FirstFieldRow;
  PanelLine(p, row, panel::LabelCol, "Name:  " + s.SelectedName);
  PanelLine(p, row + 1, panel::LabelCol, "Addr:  " + s.SelectedAddress1);
  PanelLine(p, row + 2, panel::FieldCol, s.SelectedAddress2);
  PanelLine(p, row + 3, panel::FieldCol, s.SelectedAddress3);
  PanelLine(p, row + 4, panel::LabelCol, "Phone: " + s.SelectedPhone);
  PanelLine(p, row + 5, panel::LabelCol, "Note:  " + s.SelectedNote);
}

void ExpandSelectedPhone(Program& p) {
  SelectionState& s = p.sel;
  if (s.SelectedPhoneExpanded) return;
  ApplyPrefix(p.Configuration.PrefixTable, s.SelectedPhone);
  s.SelectedPhoneExpanded = true;
}

void NoSelectionMessage(Program& p) { MessageBox(p.tk, "No number has been selected yet", MessageSeconds); }

void EditorChoice(Program& p, int row, int& choice) {
  static const std::array<std::string, 4> explanations = {
      "Make this entry permanent", "Restore the original entry and continue editing", "Continue editing",
      "Return to main menu"};
  const ColourVariables& c = p.tk.Colours();
  for (;;) {
    WaitMouseRelease(p.tk);
    std::string words = "SAVE CANCEL EDIT QUIT";
    int count = 0;
    MENU123(p.tk, words, row, c.MenuBarFore, c.MenuBarBack, count, explanations, choice);
    // MENU123 leaves None (0) when the bar is abandoned; the loop then starts over with QUIT
    // highlighted.
    if (choice != editor::None) return;
    choice = editor::Quit;
  }
}

void ConfirmDelete(Program& p, int& choice) {
  ToneHigh(p.tk);
  WaitMouseRelease(p.tk);
  static const std::array<std::string, 2> explanations = {"Delete the selected entry",
                                                          "Cancel and return to main menu"};
  const ColourVariables& c = p.tk.Colours();
  std::string words = "DELETE  CANCEL";
  int count = 0;
  // DELETE is highlighted first whatever the caller passed in. Unlike EditorChoice, this bar is
  // not repeated when abandoned, so callers should act on 1 alone and not on "anything but 2".
  choice = 1;
  MENU123(p.tk, words, ConfirmBarRow, c.MenuBarFore, c.MenuBarBack, count, explanations, choice);
}
