// The program-setup menu: the twelve items in a list beside the values of the
// settings, the switches, the modem-string and demon-delay editors, the sort
// choice, and saving or throwing away the changes of the visit.
#include "tx66/config/setup.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/config/colour_setup.h"
#include "tx66/config/program_info.h"
#include "tx66/config/return_address.h"
#include "tx66/config/setup_common.h"
#include "tx66/directory/search_sort.h"
#include "tx66/modem/modem.h"
#include "tx66/program/configuration.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"

namespace {

// The items of the menu, by number.
enum Item {
  Cancelled = 0,
  Colour = 1,
  Sound,
  Blanking,
  DialType,
  ModemString,
  LabelFormat,
  Delay,
  Sorting,
  SaveAndExit,
  ExitNoSave,
  Information,
  Address,
};
constexpr int Items = 12;
const std::array<std::string, Items> ItemTexts = {
    "COLOR",          "SOUND",         "SCREEN BLANKING", "DIAL TYPE",     "MODEM INIT",   "LABEL FORMAT",
    "DEMON DELAY",    "SORT TYPE",     "SAVE AND EXIT",   "EXIT (NO SAVE)", "PROGRAM INFO", "RETURN ADDRESS"};

// The window: interior rows 10 to 21 (one per item), columns 15 to 67; the
// values stand in column 31, beside the list, and item n on row 9 + n.
constexpr int WindowTop = 10, WindowBottom = 21, WindowLeft = 15, WindowRight = 67;
constexpr int ValueCol = 31;
constexpr int DelayNoteCol = 35;
constexpr int DelayLastCol = 33;  // three digits
constexpr int ValueFore = 15;
constexpr int ClockRow = 3;
int RowOf(Item item) { return WindowTop - 1 + item; }

const char* const DefaultModemInit = "ATE1Q0V1X6";
constexpr int16_t LabelsUpper = -1;

const std::array<const char*, 7> SortTexts = {
    "Dialing directory not sorted", "Sort by name",         "Sort by address line 1", "Sort by address line 2",
    "Sort by address line 3",       "Sort by phone number", "Sort by note"};
const std::array<const char*, 7> SortChoices = {"NO SORTING",     "NAME",         "ADDRESS LINE 1", "ADDRESS LINE 2",
                                                "ADDRESS LINE 3", "PHONE NUMBER", "NOTE"};
constexpr char CheckMark = static_cast<char>(251);

// A switch goes from off (0) to `on`, and from any other value to off, so that
// a value edited by hand in the file switches too.
int16_t Switched(int16_t value, int16_t on) { return value == 0 ? on : 0; }

const char* OnOff(bool on) { return on ? "ON " : "OFF"; }

// A value at its row and column in the value colour, cut at the window's
// right frame.
void ShowValue(Program& p, const std::string& text, int row, int col) {
  const int room = WindowRight - col + 1;
  FastPrint(p.tk, text.substr(0, static_cast<size_t>(room)), row, col, (p.tk.Colours().WindowBack & 7) * 16 + ValueFore);
}

std::string DelayText(int16_t delay) { return std::to_string(delay); }

// The setup window with the value of every setting beside its item.
void DrawSetupWindow(Program& p) {
  const ConfigurationRecord& c = p.Configuration;
  const ColourVariables& colours = p.tk.Colours();
  int style = 1, explode = 0, shadow = 1;
  MAKEWIND(p.tk, WindowTop, WindowLeft, WindowBottom, WindowRight, style, colours.WindowFore, colours.WindowBack,
           explode, shadow, "    PROGRAM SETUP");
  ShowValue(p, OnOff(c.UseMono == 0), RowOf(Colour), ValueCol);
  ShowValue(p, OnOff(c.SoundOn != 0), RowOf(Sound), ValueCol);
  ShowValue(p, OnOff(c.ScreenBlanking != 0), RowOf(Blanking), ValueCol);
  ShowValue(p, c.ToneDialing != 0 ? "TONE " : "PULSE", RowOf(DialType), ValueCol);
  ShowValue(p, c.ModemInit, RowOf(ModemString), ValueCol);
  ShowValue(p, c.UpperCaseLabels != 0 ? "USE UPPER CASE FOR MAILING LABELS" : "Print Mailing Labels as Entered",
            RowOf(LabelFormat), ValueCol);
  ShowValue(p, DelayText(c.DemonDelay), RowOf(Delay), ValueCol);
  ShowValue(p, c.DemonDelay != 0 ? "Seconds delay before re-dialing" : "Demon dialing turned OFF", RowOf(Delay),
            DelayNoteCol);
  if (c.SortType >= 0 && c.SortType < static_cast<int>(SortTexts.size()))
    ShowValue(p, SortTexts[c.SortType], RowOf(Sorting), ValueCol);
  ShowValue(p, "ENTER ADDRESS FOR ENVELOPES", RowOf(Address), ValueCol);
}

// The list of items over the left part of the window, each beside its value;
// answers the item chosen, 0 when the list was cancelled.
int ChooseItem(Program& p, int highlighted) {
  const ColourVariables& c = p.tk.Colours();
  std::string title = "SELECT", position = "7:" + std::to_string(WindowLeft);
  int rows = Items, shadow = 0, selection = highlighted, clockRow = ClockRow;
  POPLIST(p.tk, title, rows, Items, ItemTexts, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position,
          shadow, selection, clockRow, 0);
  return selection;
}

// Edits a setting in its row of the window until ENTER; ESC puts the default
// text in and starts again from the field's first column.
void EditUntilEnter(Program& p, std::string& setting, Item item, int lastCol, const std::string& defaultText) {
  Toolkit& tk = p.tk;
  SetPrintColours(tk, tk.Colours().EditFore, tk.Colours().EditBack);
  Locate(tk, RowOf(item), ValueCol);
  for (;;) {
    const int16_t key = EditSetting(tk, setting, ValueCol, lastCol);
    if (key == key::Enter) return;
    if (key == key::Esc) {
      setting = defaultText;
      Locate(tk, RowOf(item), ValueCol);
    }
  }
}

void EditModemInit(Program& p) {
  StatusLine(p.tk, "Edit modem init. string.  ESC for default, ENTER when done");
  std::string& modemInit = p.Configuration.ModemInit;
  EditUntilEnter(p, modemInit, ModemString, WindowRight, DefaultModemInit);
  modemInit = Upper(modemInit);
}

// The delay is read as a number from the start of the text (0 when it does
// not begin with one), rounded; a negative delay is none.
void EditDemonDelay(Program& p) {
  StatusLine(p.tk, "Enter re-dial delay in seconds for demon dialing or 0 to de-select");
  std::string text = DelayText(p.Configuration.DemonDelay);
  EditUntilEnter(p, text, Delay, DelayLastCol, "0");
  p.Configuration.DemonDelay = static_cast<int16_t>(std::max(RoundHalfEven(Val(text)), 0));
}

// The sort order, chosen from a list in which the present one is checked. The
// directory is re-sorted only when the visit ends with SAVE AND EXIT.
void ChooseSortType(Program& p) {
  Toolkit& tk = p.tk;
  int16_t& sortType = p.Configuration.SortType;
  NewScreen(tk);
  StatusLine(tk, "Sort the directory by what information");
  std::array<std::string, SortChoices.size()> choices;
  std::copy(SortChoices.begin(), SortChoices.end(), choices.begin());
  if (sortType >= 0 && sortType < static_cast<int>(choices.size())) choices[sortType] += std::string(" ") + CheckMark;

  const ColourVariables& c = tk.Colours();
  std::string title = "SELECT SORTING OPTION", position = "10:31";
  int rows = static_cast<int>(choices.size()), shadow = 0, selection = sortType + 1, clockRow = ClockRow;
  POPLIST(tk, title, rows, rows, choices, c.WindowFore, c.WindowBack, c.WindowFore, c.WindowBack, position, shadow,
          selection, clockRow, 0);
  if (selection >= 1 && selection <= static_cast<int>(choices.size())) sortType = static_cast<int16_t>(selection - 1);
}

// The information screen until ESC or the right button.
void ShowProgramInfo(Program& p) {
  ProgramInfo(p);
  for (;;) {
    int16_t code = 0;
    PollKeyOrClick(p.tk, code);
    if (code == key::Esc) break;
    if (code == 0) p.m.Idle(Machine::NoDeadline);
  }
  NewScreen(p.tk);
}

// The settings of the visit's start back in force, except the prefixes,
// which are not setup's.
void PutBack(Program& p, const ConfigurationRecord& entry) {
  ConfigurationRecord& c = p.Configuration;
  const auto prefixes = c.PrefixTable;
  c = entry;
  c.PrefixTable = prefixes;
  SetColours(p);
}

// The modem hears a changed string, the list follows a changed order, and the
// file gets the settings changed in this visit.
void Save(Program& p, const ConfigurationRecord& entry, const std::string& configFile) {
  const ConfigurationRecord& c = p.Configuration;
  if (c.ModemInit != entry.ModemInit && p.modem.ComPort != 0) ResetModem(p);
  if (c.SortType != entry.SortType) RebuildSortKeys(p);
  WriteConfiguration(p, configFile, entry);
}

}  // namespace

void ProgramSetup(Program& p, const std::string& configFile) {
  Toolkit& tk = p.tk;
  ConfigurationRecord& c = p.Configuration;
  const ConfigurationRecord entry = c;
  NewScreen(tk);
  int highlighted = Cancelled;
  for (;;) {
    // After a cancelled list EXIT (NO SAVE) is offered.
    if (highlighted < 0) highlighted = ExitNoSave;
    if (highlighted == Cancelled) highlighted = Colour;
    DrawSetupWindow(p);
    StatusLine(tk, SetupInstructions);
    ToneHigh(tk);
    const int choice = ChooseItem(p, highlighted);
    switch (choice) {
      case Colour:
        ColourSetup(p);
        break;
      case Sound:
        c.SoundOn = Switched(c.SoundOn, 1);
        break;
      case Blanking:
        c.ScreenBlanking = Switched(c.ScreenBlanking, 1);
        break;
      case DialType:
        c.ToneDialing = Switched(c.ToneDialing, 1);
        break;
      case ModemString:
        EditModemInit(p);
        break;
      case LabelFormat:
        c.UpperCaseLabels = Switched(c.UpperCaseLabels, LabelsUpper);
        break;
      case Delay:
        EditDemonDelay(p);
        break;
      case Sorting:
        ChooseSortType(p);
        break;
      case SaveAndExit:
        Save(p, entry, configFile);
        return;
      case ExitNoSave:
        PutBack(p, entry);
        return;
      case Information:
        ShowProgramInfo(p);
        break;
      case Address:
        EditReturnAddress(p);
        break;
      default:
        break;
    }
    highlighted = choice == Cancelled ? -1 : choice;
  }
}
