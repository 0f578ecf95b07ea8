// The prefix editor: the list of the ten prefixes with their letters, a
// 22-column field for the one chosen, and the SAVE CANCEL EDIT QUIT bar of the
// entry editor on row 24.
#include "tx66/modem/prefix_editor.h"

#include <array>
#include <span>
#include <string>

#include "platform/keys.h"
#include "tx66/program/configuration.h"
#include "tx66/panel/panel.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"

namespace {

constexpr int Prefixes = 10;
constexpr int LabelCol = 27;
constexpr int FieldCol = 30;
constexpr int FieldLastCol = 51;  // 22 columns
constexpr int ChoiceBarRow = 24;

using Table = std::array<std::string, 11>;

std::string Label(int k) { return std::string(1, static_cast<char>('A' + k - 1)) + ":"; }

// The list screen: the letters beside the list of prefixes; answers the
// prefix chosen, 0 when the list was left.
int ChoosePrefix(Program& p, const Table& table) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  NewScreen(tk);
  StatusLine(tk, "Select a prefix to edit, ESC when done");
  int style = 4, explode = 0, shadow = 0;
  MAKEWIND(tk, 11, LabelCol, 20, LabelCol + 1, style, c.WindowFore, c.WindowBack, explode, shadow, "");
  SetPrintColours(tk, c.WindowFore, c.ScreenBack);
  ShowCursor(tk, false);
  for (int k = 1; k <= Prefixes; ++k) {
    Locate(tk, 10 + k, LabelCol);
    Print(tk, Label(k));
  }

  std::string title = "       PREFIXES       ", position = "8:30";
  int rows = Prefixes, selection = 1, clockRow = 3;
  shadow = 0;
  POPLIST(tk, title, rows, Prefixes, std::span<const std::string>(table).subspan(1, Prefixes), c.WindowFore,
          c.WindowBack, c.WindowFore, c.WindowBack, position, shadow, selection, clockRow, 0);
  return selection;
}

// Edits prefix k in place in the list until ENTER or ESC; answers the key.
// The double quote cannot be stored in the configuration file and read back,
// so the field refuses it as it is typed, with the error tones.
int16_t EditPrefix(Program& p, std::string& prefix, int k) {
  Toolkit& tk = p.tk;
  StatusLine(tk, "EDIT SELECTED PREFIX - ESC CANCELS EDITING");
  SetPrintColours(tk, tk.Colours().EditFore, tk.Colours().EditBack);
  int16_t key = 0;
  do {
    Locate(tk, 10 + k, LabelCol);
    Print(tk, Label(k));
    std::string text = prefix;
    EditField(tk, text, FieldCol, FieldLastCol, key, "\"");
    prefix = text;
  } while (key != key::Enter && key != key::Esc);
  return key;
}

}  // namespace

void EditPrefixes(Program& p, const std::string& configFile) {
  Table& table = p.Configuration.PrefixTable;
  const Table backup = table;
  for (;;) {
    const int k = ChoosePrefix(p, table);
    if (k != 0 && EditPrefix(p, table[k], k) == key::Esc) {
      table[k] = backup[k];
      continue;
    }
    ShowCursor(p.tk, false);
    int choice = k;
    EditorChoice(p, ChoiceBarRow, choice);
    switch (choice) {
      case editor::Save: {
        // Only the prefixes changed here go into the file.
        ConfigurationRecord before = p.Configuration;
        before.PrefixTable = backup;
        WriteConfiguration(p, configFile, before);
        return;
      }
      case editor::Cancel:
        table = backup;
        break;
      case editor::Edit:
        break;
      default:  // Quit
        table = backup;
        return;
    }
  }
}
