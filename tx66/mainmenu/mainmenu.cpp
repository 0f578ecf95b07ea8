// The main menu, its dispatch, the directory list, and the selected-number
// panel.
#include "tx66/mainmenu/mainmenu.h"

#include <algorithm>
#include <span>

#include "formats/text.h"
#include "tx66/calls/call_timer.h"
#include "tx66/program/configuration.h"
#include "tx66/config/setup.h"
#include "tx66/directory/choose.h"
#include "tx66/directory/directory_file.h"
#include "tx66/directory/search_sort.h"
#include "tx66/directory/update.h"
#include "tx66/modem/dialing.h"
#include "tx66/modem/modem.h"
#include "formats/prefix.h"
#include "tx66/modem/prefix_editor.h"
#include "tx66/panel/panel.h"
#include "tx66/program/program.h"
#include "tx66/shutdown/shutdown.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/text.h"
#include "tx66/toolkit/timing.h"
#include "tx66/utilities/utilities.h"

namespace {

const std::array<const char*, 13> MainMenuTexts = {
    "DIAL SELECTED NUMBER",   "HANGUP",          "SELECT A NUMBER",       "SEARCH THE DIRECTORY",
    "REPEAT THE SEARCH",      "UPDATE THE DIRECTORY", "NUMBER FROM KEYBOARD", "EDIT PREFIXES",
    "LOG THIS CALL",          "GET NEW DIRECTORY", "PROGRAM SETUP AND INFO", "UTILITIES",
    "QUIT THIS PROGRAM"};

// Where the menu goes on after a function: the whole main screen drawn anew,
// only the status line and the panel, only the menu; or a directory loaded
// first and the menu entered anew.
enum class Next { WholeScreen, StatusAndPanel, MenuOnly, Reload };

// The text centred in n blanks on each side, n = (32 - length) div 2.
std::string CentredTitle(const std::string& text) {
  const int n = std::max(0, (32 - static_cast<int>(text.size())) / 2);
  return std::string(n, ' ') + text + std::string(n, ' ');
}

double BlankSeconds(const Program& p) { return 300.0 * p.Configuration.ScreenBlanking; }

void Wait(Program& p, double seconds) {
  int escaped = 0;
  WAIT(p.tk, seconds, escaped);
}

// The status line (which says so while the directory file is read only), the
// dial type, the colours, the no-modem notice and the panel.
void StatusAndPanel(Program& p) {
  const char* readOnly = ReadOnlyMessage(p);
  // Without a modem the notice takes the status line at once, and the
  // terminal is brought up to date with the notice.
  const std::string status = readOnly ? readOnly : "Make selection using cursor keys & press ENTER or use mouse";
  if (p.modem.ComPort == 0)
    WriteStatusLine(p.tk, status);
  else
    StatusLine(p.tk, status);
  std::string& dial = p.modem.DialCommand;
  if (dial.size() < 4) dial.resize(4, ' ');
  dial[3] = p.Configuration.ToneDialing != 0 ? 'T' : 'P';
  SetColours(p);
  if (p.modem.ComPort == 0) {
    StatusLine(p.tk, p.modem.PortInUse ? "Modem port in use by another program..Phone directory only"
                                       : "No modem connected..Program can be used as a phone directory only");
    Wait(p, 2);
    if (readOnly) StatusLine(p.tk, readOnly);
  }
  if (p.sel.SelectedEntry != 0) ShowSelected(p, -1);
}

// The date, and the item to highlight.
void PrepareMenu(Program& p) {
  SelectionState& s = p.sel;
  SetPrintColours(p.tk, 0, 7);
  Locate(p.tk, 3, 3);
  ShowCursor(p.tk, false);
  Print(p.tk, DateText(p.m.Time().Date()));
  if (s.MenuChoice != item::Quit) {
    s.MenuChoice = s.SelectedEntry != 0 ? item::Dial : item::Select;
    if (p.modem.ComPort < 1) s.MenuChoice = item::Select;
  }
  if (p.dir.RecordCount < 2) s.MenuChoice = item::Update;
}

// The menu itself; answers the item chosen, 0 when it was left.
int ShowMenu(Program& p) {
  const ColourVariables& c = p.tk.Colours();
  std::string title = CentredTitle(p.start.MenuTitle);
  int rows = 13, shadow = 1, clockRow = 3, selection = p.sel.MenuChoice;
  std::string position = "7:2";
  const int count = std::min<int>(p.start.MenuCount, static_cast<int>(p.start.MenuItems.size()) - 1);
  POPLIST(p.tk, title, rows, count, std::span<const std::string>(p.start.MenuItems).subspan(1, count), c.WindowFore,
          c.WindowBack, c.WindowFore, c.WindowBack, position, shadow, selection, clockRow, BlankSeconds(p));
  p.sel.MenuChoice = static_cast<int16_t>(selection);
  return selection;
}

// The timing path: the panel on an empty main screen, then the call timer.
void TimeTheCall(Program& p) {
  // The call timed and logged is the selected one, whoever else calls meanwhile.
  WatchPause timing(p.tk);
  NewScreen(p.tk);
  ShowSelected(p, -1);
  CallTimer(p, p.start.ConfigPath, p.sel.SelectedName, p.sel.SelectedPhone);
}

// The list path: the directory list, shown again after each choice with the
// next entry highlighted, until it is left.
Next SelectFromList(Program& p) {
  DirectoryState& d = p.dir;
  SelectionState& s = p.sel;
  if (d.RecordCount < 2) return Next::WholeScreen;
  NewScreen(p.tk);
  StatusLine(p.tk, "Make selection.  ESC or right button for Main Menu");
  if (s.SelectedEntry != 0) ShowSelected(p, -1);
  const int count = std::min<int>(d.RecordCount - 1, static_cast<int>(d.ListLines.size()) - 1);
  if (count < 1) return Next::WholeScreen;
  for (;;) {
    ++s.ListPosition;
    const ColourVariables& c = p.tk.Colours();
    std::string title = CentredTitle(" DIRECTORY = " + p.start.DirectoryName);
    int rows = 10, shadow = 0, clockRow = 3, selection = s.ListPosition;
    std::string position = "8:2";
    POPLIST(p.tk, title, rows, count, std::span<const std::string>(d.ListLines).subspan(1, count), c.MenuBarFore,
            c.MenuBarBack, c.MenuBarFore, c.MenuBarBack, position, shadow, selection, clockRow, BlankSeconds(p));
    s.ListPosition = static_cast<int16_t>(selection);
    if (s.ListPosition == 0) return Next::StatusAndPanel;
    if (s.ListPosition < static_cast<int>(d.SortKeys.size()))
      s.SelectedEntry = static_cast<int16_t>(d.SortKeys[s.ListPosition].RecordNumber - 1);
    ShowSelected(p, -1);
  }
}

// Item 1: dial the selected number.
Next DialSelected(Program& p) {
  SelectionState& s = p.sel;
  if (s.SelectedEntry == 0) return SelectFromList(p);
  s.DialResult = 0;
  if (p.modem.ComPort != 0)
    s.DialResult = static_cast<int16_t>(
        DialNumber(p, p.modem.DialCommand, s.SelectedName, s.SelectedPhone, s.SelectedNote));
  if (s.DialResult == -1) TimeTheCall(p);
  else if (s.DialResult > 1) p.modem.ComPort = 0;
  return Next::WholeScreen;
}

// Item 7: a number typed at the keyboard, dialled under its own name.
Next DialFromKeyboard(Program& p) {
  SelectionState& s = p.sel;
  s.DialResult = 0;
  if (p.modem.ComPort != 0) {
    const std::string shown = Trim(s.SelectedPhone);
    EnterNumber(p, s.SelectedPhone);
    // The number is expanded once: a number taken as the field showed it
    // is dialled as shown when it has been expanded already.
    if (s.SelectedPhone != shown) s.SelectedPhoneExpanded = false;
    ExpandSelectedPhone(p);
    s.SelectedName = "Number from Keyboard";
    s.SelectedNote.clear();
    s.SelectedAddress1.clear();
    s.SelectedAddress2.clear();
    s.SelectedAddress3.clear();
    s.DialResult = static_cast<int16_t>(
        DialNumber(p, p.modem.DialCommand, s.SelectedName, s.SelectedPhone, s.SelectedNote));
  }
  if (s.DialResult == 0 || s.DialResult == -1) {
    s.SelectedEntry = s.SelectedPhone.empty() ? 0 : SelectedCode(PanelShows::KeyboardNumber);
    if (s.DialResult == -1) TimeTheCall(p);
  } else {
    p.modem.ComPort = 0;
  }
  return Next::WholeScreen;
}

// Items 4 and 5: a new search, or the same text again from the last hit.
Next Search(Program& p, int repeat) {
  SelectionState& s = p.sel;
  if (repeat != -1) s.SearchHit = 0;
  SearchDirectory(p, repeat, s.SearchHit);
  // The hit is kept across loads; one left from a larger directory names no
  // entry of this one and must not become the selection.
  if (s.SearchHit > 0 && s.SearchHit < p.dir.RecordCount) s.SelectedEntry = s.SearchHit;
  return Next::WholeScreen;
}

// Carries out the chosen item.
Next Dispatch(Program& p, int chosen) {
  StartupState& st = p.start;
  SelectionState& s = p.sel;
  switch (chosen) {
    case item::Dial:
      return DialSelected(p);
    case item::HangUp:
      HangUp(p);
      return Next::MenuOnly;
    case item::Select:
      return SelectFromList(p);
    case item::Search:
      return Search(p, 0);
    case item::RepeatSearch:
      return Search(p, -1);
    case item::Update:
      UpdateDirectory(p, st.DirectoryPath + st.DirectoryName);
      return s.SelectedEntry != 0 ? Next::Reload : Next::WholeScreen;
    case item::NumberFromKeyboard:
      return DialFromKeyboard(p);
    case item::EditPrefixes:
      EditPrefixes(p, st.ConfigPath + ConfigurationFileName);
      return Next::WholeScreen;
    case item::LogCall:
      if (s.SelectedEntry != 0) TimeTheCall(p);
      else NoSelectionMessage(p);
      return Next::WholeScreen;
    case item::NewDirectory:
      st.DirectoryName.clear();
      return Next::Reload;
    case item::Setup:
      ProgramSetup(p, st.ConfigPath + ConfigurationFileName);
      return Next::WholeScreen;
    case item::Utilities:
      UtilitiesMenu(p, st.ConfigPath);
      return Next::WholeScreen;
    case item::Quit:
      Quit(p);
    default:
      HangUp(p);
      s.MenuChoice = item::Quit;
      return Next::MenuOnly;
  }
}

}  // namespace

void FillMenuItems(StartupState& s) {
  for (size_t i = 0; i < MainMenuTexts.size(); ++i) s.MenuItems[i + 1] = MainMenuTexts[i];
}


void MainMenu(Program& p) {
  Next next = Next::WholeScreen;
  for (;;) {
    if (next == Next::Reload) {
      // A load clears the selection; an empty DirectoryName lets the user choose.
      DirectoryChoosingLoop(p);
      next = Next::WholeScreen;
    }
    if (next == Next::WholeScreen) NewScreen(p.tk);
    if (next == Next::WholeScreen || next == Next::StatusAndPanel) StatusAndPanel(p);
    PrepareMenu(p);
    next = Dispatch(p, ShowMenu(p));
  }
}

