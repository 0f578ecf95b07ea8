// Start-up and shutdown: everything from the first instruction to the main
// menu, the command-line words, the path splitting, the drive-not-ready dialog
// and the shutdown sequence.
#include "tx66/startup/startup.h"

#include <array>
#include <new>
#include <vector>

#include "formats/text.h"
#include "platform/errors.h"
#include "tx66/config/configuration.h"
#include "tx66/directory/choose.h"
#include "tx66/mainmenu/mainmenu.h"
#include "tx66/modem/modem.h"
#include "tx66/program.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int16_t DefaultSizeLimit = 501;
constexpr const char* VersionNotice = "Pop-up telephone directory and dialer for Linux";

const std::array<const char*, 13> MainMenuTexts = {
    "DIAL SELECTED NUMBER",   "HANGUP",          "SELECT A NUMBER",       "SEARCH THE DIRECTORY",
    "REPEAT THE SEARCH",      "UPDATE THE DIRECTORY", "NUMBER FROM KEYBOARD", "EDIT PREFIXES",
    "LOG THIS CALL",          "GET NEW DIRECTORY", "PROGRAM SETUP AND INFO", "UTILITIES",
    "QUIT THIS PROGRAM"};

// Makes the colours DOS was using at start the current print colours. A start
// background above 7 is the blink bit of the top-left cell: it becomes a
// blinking foreground on the background's colour.
void UseStartColours(Program& p) {
  const int fore = p.start.StartForeground + (p.start.StartBackground > 7 ? 16 : 0);
  SetPrintColours(p.tk, fore, p.start.StartBackground & 7);
}

// The colour test: a display that cannot show colours gives monochrome. Only
// error 5 is caught while it runs.
void TestColourDisplay(Program& p) {
  LocalTrap colourTrap(p.tk, ErrorTrap::Only({err::IllegalFunctionCall}));
  p.start.ColourDisplay = -1;
  p.tk.ErrorNumber = 0;
  Trap(p.tk, p.m.System().ColourDisplay() ? err::None : err::IllegalFunctionCall);
  if (p.tk.ErrorNumber != 0) p.start.ColourDisplay = 0;
  p.tk.ErrorNumber = 0;
}

// Creates a table of `elements` blank elements; one the platform cannot hold
// (beyond TableLimit, or memory exhausted) is error 9 for the trap in force.
template <class T>
void CreateTable(Program& p, std::vector<T>& table, int elements) {
  table.clear();
  table.shrink_to_fit();
  if (elements > p.start.TableLimit) {
    Trap(p.tk, err::TableTooLarge);
    return;
  }
  try {
    table.assign(static_cast<size_t>(elements), T{});
  } catch (const std::bad_alloc&) {
    table.clear();
    table.shrink_to_fit();
    Trap(p.tk, err::TableTooLarge);
  }
}

}  // namespace

void COMLINE(const std::string& commandLine, int16_t& count, std::array<std::string, 5>& words, int max) {
  if (max > static_cast<int>(words.size()) - 1) max = static_cast<int>(words.size()) - 1;
  count = 0;
  for (int i = 1; i <= max; ++i) words[i].clear();
  bool inWord = false;
  for (char c : Upper(commandLine)) {
    if (c == ' ' || c == '\t') {
      inWord = false;
      continue;
    }
    if (!inWord) {
      if (count >= max) return;
      ++count;
      inWord = true;
    }
    words[count] += c;
  }
}

int LastBackslash(const std::string& text) {
  const size_t pos = text.rfind('\\');
  return pos == std::string::npos ? 0 : static_cast<int>(pos) + 1;
}

void SplitPath(std::string& name, std::string& path, int16_t& changed) {
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    name.erase(dot);
    changed = -1;
  }
  size_t p = static_cast<size_t>(LastBackslash(name));
  if (p == 0) {
    const size_t colon = name.find(':');
    p = colon == std::string::npos ? 0 : colon + 1;
  }
  if (p != 0) {
    path = Upper(name.substr(0, p));
    name.erase(0, p);
    changed = -1;
  }
  name = Upper(Trim(name));
}

void FillMenuItems(StartupState& s) {
  for (size_t i = 0; i < MainMenuTexts.size(); ++i) s.MenuItems[i + 1] = MainMenuTexts[i];
}

void ReadOptions(StartupState& s) {
  s.SizeLimit = DefaultSizeLimit;
  for (int i = 1; i <= s.CommandWordCount; ++i) {
    const std::string& word = s.CommandWords[i];
    if (word.find("/B") != std::string::npos) s.ColourDisplay = 0;
    if (word.find("/SIZE:") != std::string::npos) {
      // The number is read from the word's 7th character on, wherever "/SIZE:"
      // stood in it; one more record holds the header.
      const double wanted = (word.size() > 6 ? Val(word.substr(6)) : 0.0) + 1;
      const bool fits = wanted > -32769.0 && wanted < 32768.0;
      const int rounded = fits ? RoundHalfEven(wanted) : 0;
      s.SizeLimit = rounded >= -32768 && rounded <= 32767 ? static_cast<int16_t>(rounded) : 0;
    }
  }
  if (s.SizeLimit < 2) s.SizeLimit = DefaultSizeLimit;
}

void CreateTables(Program& p) {
  auto& s = p.start;
  auto& d = p.dir;
  {
    LocalTrap sizeTrap(p.tk, ErrorTrap::Only({err::TableTooLarge}));
    for (;;) {
      p.tk.ErrorNumber = 0;
      CreateTable(p, d.DirectoryEntries, s.SizeLimit + 2);
      if (p.tk.ErrorNumber == 0) CreateTable(p, d.ListLines, s.SizeLimit + 2);
      if (p.tk.ErrorNumber == 0) break;
      // Both tables are made again at the smaller size, so they always match.
      if (s.SizeLimit <= 100) throw FatalError{err::TableTooLarge};
      s.SizeLimit = static_cast<int16_t>(s.SizeLimit - 100);
    }
    p.tk.ErrorNumber = 0;
  }
  CreateTable(p, d.SortKeys, s.SizeLimit + 1);
}

void ShowVersionScreen(Program& p) {
  const ColourVariables& c = p.colours;
  // The colours of the main screen, which follows it.
  SetPrintColours(p.tk, c.WindowFore, c.ScreenBack);
  ClearScreen(p.tk);
  ShowCursor(p.tk, false);
  PrintCentred(p.tk, "TELOX Version " + p.start.ProgramVersion + " compiled " + p.start.BuildDate, 5);
  PrintCentred(p.tk, VersionNotice, 6);
}

void FindDirectoryAndConfigPath(Program& p) {
  auto& s = p.start;
  int16_t changed = 0;
  // Only the first word that is not an option names the directory file.
  for (int i = 1; i <= s.CommandWordCount; ++i) {
    if (s.CommandWords[i].find('/') != std::string::npos) continue;
    s.DirectoryName = s.CommandWords[i];
    SplitPath(s.DirectoryName, s.DirectoryPath, changed);
    if (!s.DirectoryPath.empty()) s.ConfigPath = s.DirectoryPath;
    break;
  }
  if ((s.DirectoryPath + s.DirectoryName).empty()) {
    s.DirectoryName = p.m.System().Environment("DIAL");
    SplitPath(s.DirectoryName, s.DirectoryPath, changed);
  }
  if (s.ConfigPath.empty()) s.ConfigPath = p.m.System().Environment("TELOXCFG");
  // A host path ending in "/" already ends in a separator.
  if (!s.ConfigPath.empty() && s.ConfigPath.back() != '\\' && s.ConfigPath.back() != '/') s.ConfigPath += '\\';
}

void RunProgram(Program& p) {
  StartupState& s = p.start;
  Toolkit& tk = p.tk;

  // 1. The general trap is in force from here on.
  tk.trap = ErrorTrap::General();
  tk.ErrorNumber = 0;
  // 2, 3. The version and the main menu's frame (the small tables of the
  // return address and the prefixes are part of the settings record).
  s.ProgramVersion = "6.6a";
  s.BuildDate = "May 19, 1991";
  s.MenuCount = 13;
  s.MenuTitle = " Select a Function";
  // 4. The mouse.
  int present = 0;
  MouseInit(tk, present);
  s.MousePresent = static_cast<int16_t>(present);
  // 5, 6.
  FillMenuItems(s);
  p.modem.DialCommand = "ATDP";
  p.Configuration.SoundOn = 1;
  tk.InsertMode = true;
  // 7. The colours DOS was using, from the top-left cell.
  const int attribute = p.m.Video().Attr(1, 1);
  s.StartForeground = static_cast<int16_t>(attribute % 16);
  s.StartBackground = static_cast<int16_t>(attribute / 16);
  // 8 to 11. The command line, the colour test and the options.
  COMLINE(p.m.System().CommandLine(), s.CommandWordCount, s.CommandWords, 4);
  TestColourDisplay(p);
  ReadOptions(s);
  // 12, 13. The tables and the first colours.
  CreateTables(p);
  SetColours(p);
  // 14.
  p.dir.SortKeys[1].Key = std::string(DirectoryRecord::FieldWidth, ' ');
  if (p.deleted.DeletedEntries.size() < 11) p.deleted.DeletedEntries.resize(11);
  p.deleted.DeletedEntries[0].Name = std::string(DirectoryRecord::FieldWidth, ' ');
  // 15, 16. The version screen for two seconds; keys do not shorten it.
  ShowVersionScreen(p);
  DELAY(tk, 2);
  // 17. The serial port.
  ComPortSetup(p);
  // 18 to 21. The directory file, the configuration directory and the settings.
  FindDirectoryAndConfigPath(p);
  ReadConfiguration(p, s.ConfigPath);
  // 22.
  SendModemInit(p);  // sends only with a string and a modem; always pauses
  // 23 to 25. The main screen, a loaded directory, and the main menu.
  NewScreen(tk);
  DirectoryChoosingLoop(p);
  MainMenu(p);
  // The main menu ends through Quit; should it ever come back, end the same way.
  Quit(p);
}

void Quit(Program& p) {
  UseStartColours(p);
  Locate(p.tk, 1, 1);
  Print(p.tk, " ");
  HangUp(p);
  ClearScreen(p.tk);
  throw ProgramExit{};
}

void DriveNotReadyDialog(Program& p) {
  static const std::array<std::string, 2> items = {"Try again", "Quit"};
  const ColourVariables& c = p.colours;
  for (;;) {
    NewScreen(p.tk);
    AlertTones(p.tk);
    StatusLine(p.tk, "Drive " + p.start.DirectoryPath + " not ready");
    std::string title = "SELECT";
    std::string position = "0";
    int rows = 2;
    int shadow = -1;
    int selection = 1;
    int clockRow = 3;
    POPLIST(p.tk, title, rows, 2, items, c.HighlightFore, c.QuestionBack, c.HighlightFore, c.QuestionBack,
            position, shadow, selection, clockRow, 0);
    if (selection == 1) throw RestartProgram{};
    if (selection == 2) {
      UseStartColours(p);
      ClearScreen(p.tk);
      throw ProgramExit{};
    }
  }
}
