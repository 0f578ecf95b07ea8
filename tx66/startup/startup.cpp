// Start-up: everything from the first instruction to the main menu, the
// command-line words and options, and the version screen.
#include "formats/version.h"
#include "tx66/startup/startup.h"

#include <array>
#include <new>
#include <vector>

#include "formats/text.h"
#include "platform/errors.h"
#include "tx66/program/configuration.h"
#include "platform/dos_path.h"
#include "tx66/directory/choose.h"
#include "tx66/directory/directory_file.h"
#include "tx66/mainmenu/mainmenu.h"
#include "tx66/modem/caller_id.h"
#include "tx66/modem/modem.h"
#include "tx66/shutdown/shutdown.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/poplist.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr int16_t DefaultSizeLimit = 501;
constexpr const char* VersionNotice = "Pop-up telephone directory and dialer for Linux";

// The colour test: a display that cannot show colours gives monochrome. Only
// error 5 is caught while it runs.
void TestColourDisplay(Program& p) {
  LocalTrap colourTrap(p.tk, ErrorTrap::Only({err::IllegalFunctionCall}));
  p.start.ColourDisplay = -1;
  if (Trapped(p.tk, p.m.System().ColourDisplay() ? err::None : err::IllegalFunctionCall) != 0) p.start.ColourDisplay = 0;
  p.tk.ErrorNumber = 0;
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

  // The general trap is in force from here on.
  tk.trap = ErrorTrap::General();
  tk.ErrorNumber = 0;
  // The version and the main menu's frame (the small tables of the
  // return address and the prefixes are part of the settings record).
  s.ProgramVersion = TeloxVersion;
  s.BuildDate = TeloxBuildDate;
  s.MenuCount = 13;
  s.MenuTitle = " Select a Function";
  // The mouse.
  int present = 0;
  MouseInit(tk, present);
  s.MousePresent = static_cast<int16_t>(present);
  // The main menu's texts, pulse dialing, sound on and insert mode.
  FillMenuItems(s);
  p.modem.DialCommand = "ATDP";
  p.Configuration.SoundOn = 1;
  tk.InsertMode = true;
  // The colours DOS was using, from the top-left cell.
  const int attribute = p.m.Video().Attr(1, 1);
  s.StartForeground = static_cast<int16_t>(attribute % 16);
  s.StartBackground = static_cast<int16_t>(attribute / 16);
  // The command line, the colour test and the options.
  COMLINE(p.m.System().CommandLine(), s.CommandWordCount, s.CommandWords, 4);
  TestColourDisplay(p);
  ReadOptions(s);
  // The first colours and the version screen, which is on the terminal
  // before the tables are made: at the largest size that takes a moment.
  SetColours(p);
  ShowVersionScreen(p);
  ShowNow(tk);
  CreateTables(p);
  // The first sort key blank, and the deleted-entry store with its work slot.
  p.dir.SortKeys[1].Key = std::string(DirectoryRecord::FieldWidth, ' ');
  if (p.deleted.DeletedEntries.size() < 11) p.deleted.DeletedEntries.resize(11);
  p.deleted.DeletedEntries[0].Name = std::string(DirectoryRecord::FieldWidth, ' ');
  // The version screen for two seconds; keys do not shorten it.
  DELAY(tk, 2);
  // The serial port.
  ComPortSetup(p);
  // From now on every screen that waits shows a call coming in.
  p.tk.WhileWaiting = [&p] { WatchForCalls(p); };
  // The directory file, the configuration directory and the settings.
  FindDirectoryAndConfigPath(p);
  ReadConfiguration(p, s.ConfigPath);
  // The modem's set-up string.
  SendModemInit(p);  // sends only with a string and a modem; always pauses
  // The main screen, a loaded directory, and the main menu.
  NewScreen(tk);
  DirectoryChoosingLoop(p);
  MainMenu(p);
  // The main menu ends through Quit; should it ever come back, end the same way.
  Quit(p);
}

