// Choosing a directory file.
#include "tx66/directory/choose.h"

#include <algorithm>
#include <array>
#include <utility>

#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/keys.h"
#include "tx66/directory/directory_file.h"
#include "tx66/program/program.h"
#include "tx66/shutdown/shutdown.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/popdir.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

const std::string DirExtension = ".DIR";
constexpr size_t MaxNameLength = 8;  // a DOS file name's base

int Attribute(int fg, int bg) { return (bg & 7) * 16 + fg; }

void Wait(Program& p, double seconds) {
  int escaped = 0;
  WAIT(p.tk, seconds, escaped);
}

// Draws a double-framed window with interior rows top..bottom, columns 13-70.
void InputWindow(Program& p, int top, int bottom) {
  const ColourVariables& c = p.tk.Colours();
  int style = 2, explode = 0, shadow = 0;
  MAKEWIND(p.tk, top, 13, bottom, 70, style, c.WindowFore, c.WindowBack, explode, shadow, "");
}

// Edits text in columns firstCol..lastCol of the cursor's row until ENTER; ESC
// empties the text and starts again at the field's first column. The cursor
// starts at `startCol` (the first column unless a text is continued).
void EditUntilEnter(Program& p, std::string& text, int row, int firstCol, int lastCol, int startCol = 0) {
  const ColourVariables& c = p.tk.Colours();
  SetPrintColours(p.tk, c.EditFore, c.EditBack);
  Locate(p.tk, row, startCol != 0 ? startCol : firstCol);
  int16_t key = 0;
  for (;;) {
    EditField(p.tk, text, firstCol, lastCol, key);
    if (key == key::Enter) return;
    if (key == key::Esc) {
      text.clear();
      Locate(p.tk, row, firstCol);
    }
  }
}

// A text cut to fit `width` columns, so that a long path never runs over the
// window's frame.
std::string Fit(const std::string& text, int width) { return text.substr(0, width); }

// The path as the user is shown it: an empty path is the current folder, which
// is named, since the user never sees it otherwise.
std::string ShownPath(Program& p, const std::string& path) {
  std::string host;
  if (!path.empty() || p.m.Files().Resolve(".", host) != 0) return path;
  return cp437::FromUtf8(host);
}

// "New file?": answers the item chosen (1 create, 2 decline); ESC asks again.
int AskNewFile(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  static const std::array<std::string, 2> items = {"Yes - Create a new directory file",
                                                   "No...return to previous menu"};
  int selection = 0;
  do {
    std::string title = "New file?";
    int rows = 2, shadow = 1, clockRow = 0;
    std::string position = "8:26";
    selection = 2;
    POPLIST(p.tk, title, rows, 2, items, 0, c.QuestionBack, 0, c.QuestionBack, position, shadow, selection,
            clockRow, 0);
  } while (selection == 0);
  return selection;
}

}  // namespace

void DirectoryChoosingLoop(Program& p) {
  StartupState& s = p.start;
  for (;;) {
    while (s.DirectoryName.empty()) {
      int16_t status = 0;
      ChooseDirectory(p, status, s.DirectoryPath, s.DirectoryName);
      if (status == choose::DriveNotReady) DriveNotReadyDialog(p);
      // A name picked from the list is a file's own name, dots and all; only
      // typed names go through the DOS name rule.
      if (status == choose::Picked) continue;
      int16_t changed = 0;
      SplitPath(s.DirectoryName, s.DirectoryPath, changed);
    }
    int16_t error = 0;
    LoadDirectory(p, error);
    if (error == 0) return;
    // LoadDirectory reported the failure and emptied DirectoryName.
    s.DirectoryName.clear();
  }
}

void ChooseDirectory(Program& p, int16_t& status, std::string& path, std::string& name) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  NewScreen(tk);
  int style = 1, explode = 0, shadow = 0;
  MAKEWIND(tk, 10, 16, 10, 31, style, c.WindowFore, c.WindowBack, explode, shadow, "OTHER OPTIONS");
  FastPrint(tk, "[ESC]", 10, 20, Attribute(c.WindowFore, c.WindowBack));
  StatusLine(tk, "Select a Directory..Press ESC for other options");
  ToneHigh(tk);

  tk.ErrorNumber = 0;
  std::string position = "8:38";
  int listShadow = 1, attrCount = 0, clockRow = 3;
  std::string chosen;
  POPDIR(tk, path + "*" + DirExtension, 10, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position,
         listShadow, attrCount, chosen, clockRow);
  if (tk.ErrorNumber == choose::DriveNotReady) {
    status = choose::DriveNotReady;
    return;
  }
  if (attrCount == 0) {
    AlertTones(tk);
    StatusLine(tk, "No directory files found or bad path");
    Wait(p, 4);
  }
  if (!chosen.empty() && attrCount > 0) {
    // The file's name without the leading blank and the ".DIR": cutting at its
    // first dot would open HOME.DIR for a chosen HOME.OLD.DIR.
    name = chosen.substr(1, chosen.size() - 1 - DirExtension.size());
    status = choose::Picked;
  } else {
    DirectoryOptions(p, status, path, name);
  }
}

void DirectoryOptions(Program& p, int16_t& status, std::string& path, std::string& name) {
  Toolkit& tk = p.tk;
  static const std::array<std::string, 4> items = {"Enter a new directory name",
                                                   "Specify drive/path for directory files",
                                                   "Return to previous menu", "Quit ... return to the system"};
  int sel = 1;
  std::string declined;  // the name last declined, shown again in its field
  for (;;) {
    const ColourVariables& c = tk.Colours();
    NewScreen(tk);
    StatusLine(tk, "Highlight your selection & press ENTER or click on selection with mouse");
    ToneHigh(tk);
    std::string title = " SELECT ";
    std::string position = "0";
    int rows = 4, shadow = 1, clockRow = 3;
    POPLIST(tk, title, rows, 4, items, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position, shadow,
            sel, clockRow, 0);
    switch (sel) {
      case 1: {
        int16_t result = 0;
        if (!declined.empty()) name = std::exchange(declined, {});
        EnterDirectoryName(p, name, path, result);
        if (result == entered::Create) CreateDirectoryFile(p, path + name, result);
        if (result == entered::Declined) {
          // The declined name must not be loaded later as if it had been
          // chosen; only its field shows it again.
          declined = std::exchange(name, {});
          sel = 1;
          continue;
        }
        return;
      }
      case 2:
        EditDirectoryPath(p, path);
        return;
      case 3:
        status = choose::BackToPicker;
        return;
      case 4:
        Quit(p);
      default:
        sel = 3;
        continue;
    }
  }
}

void EnterDirectoryName(Program& p, std::string& name, std::string& path, int16_t& result) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  const int window = Attribute(c.WindowFore, c.WindowBack);
  result = entered::Exists;
  NewScreen(tk);
  StatusLine(tk, "Enter directory; may include path, I.E., '/home/ann/phones/home'");
  ToneLow(tk);
  InputWindow(p, 14, 16);
  FastPrint(tk, Fit("Present path: " + ShownPath(p, path), 57), 14, 14, window);
  FastPrint(tk, "Directory file name: ", 16, 14, window);

  // A name shown again (after "No" to the new file) is continued: the cursor
  // stands after it, so typing adds to it instead of running into it.
  constexpr int NameFirstCol = 35, NameLastCol = 69;
  const int startCol = std::min(NameFirstCol + static_cast<int>(name.size()), NameLastCol);
  EditUntilEnter(p, name, 16, NameFirstCol, NameLastCol, startCol);
  name = Trim(name);

  int16_t changed = 0;
  SplitPath(name, path, changed);
  if (changed != 0) {
    // Shows how the input was understood.
    PrintAt(tk, "", 14, 28, 43);
    PrintAt(tk, "", 16, 35, 36);
    FastPrint(tk, Fit(name, 36), 16, 35, PrintAttribute(tk));
    FastPrint(tk, Fit(path, 43), 14, 28, PrintAttribute(tk));
    Wait(p, 2);
  }
  if (name.empty()) {
    result = entered::Empty;
    return;
  }
  const bool cut = name.size() > MaxNameLength;
  name = name.substr(0, MaxNameLength);
  if (FileExists(p, path + name + ".DIR") == -1) return;
  // A longer name is not cut in silence: the question says which file it
  // would create.
  if (cut) StatusLine(tk, "Names are cut to 8 characters: the new file would be " + name + DirExtension);
  result = AskNewFile(p) == 1 ? entered::Create : entered::Declined;
}

void EditDirectoryPath(Program& p, std::string& path) {
  Toolkit& tk = p.tk;
  const ColourVariables& c = tk.Colours();
  constexpr int PathFirstCol = 28, PathLastCol = 69;
  // An empty path is shown as the current folder it stands for. Accepted as
  // it is shown, the path stays as it was: empty for the current folder, and
  // whole where it is longer than the field.
  const std::string shown = Fit(ShownPath(p, path), PathLastCol - PathFirstCol + 1);
  std::string work = shown;
  NewScreen(tk);
  StatusLine(tk, "Edit path shown or press ENTER to accept.. Press ESC to clear");
  InputWindow(p, 14, 14);
  FastPrint(tk, Fit("Present path: " + work, 57), 14, 14, Attribute(c.WindowFore, c.WindowBack));
  EditUntilEnter(p, work, 14, PathFirstCol, PathLastCol);
  work = Trim(work);
  if (work == Trim(shown)) return;
  if (IsHostPath(work)) {
    // A host path keeps its case and ends in its own separator.
    if (work.back() != '/' && work.back() != '\\') work += "/";
  } else if (!work.empty()) {
    work = Upper(work);
    if (work.size() == 1) work += ":";
    if (work.back() != '\\') work += "\\";
  }
  path = work;
}
