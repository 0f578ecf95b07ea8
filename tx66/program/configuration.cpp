// Reading and writing TELOX.CFG, and the colour set-up.
#include "tx66/program/configuration.h"

#include "formats/config_file.h"
#include "platform/errors.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/message.h"
#include "tx66/toolkit/screen.h"

namespace {
// The configuration file's channel.
constexpr int ConfigChannel = 3;
constexpr double MessageSeconds = 4;
// How much of TELOX.CFG is read: its 21 lines of items fill a few hundred
// bytes, so a file beyond this is not a settings file and its rest is not
// wanted (a huge file must not hold up the start or fill the memory).
constexpr size_t ConfigReadLimit = 64 * 1024;

// Copies the settings between the record and the file's data, which number the
// return-address lines and the prefixes from `fromFirst` and `toFirst`.
template <typename From, typename To>
void CopySettings(const From& from, To& to, size_t fromFirst, size_t toFirst) {
  to.UseMono = from.UseMono;
  to.ScreenBlanking = from.ScreenBlanking;
  to.SoundOn = from.SoundOn;
  to.ToneDialing = from.ToneDialing;
  to.UpperCaseLabels = from.UpperCaseLabels;
  to.DemonDelay = from.DemonDelay;
  to.SortType = from.SortType;
  to.PackedColours = from.PackedColours;
  to.ModemInit = from.ModemInit;
  for (size_t i = 0; i < ConfigurationData().ReturnAddress.size(); ++i) {
    to.ReturnAddress[toFirst + i] = from.ReturnAddress[fromFirst + i];
  }
  for (size_t i = 0; i < ConfigurationData().PrefixTable.size(); ++i) {
    to.PrefixTable[toFirst + i] = from.PrefixTable[fromFirst + i];
  }
}

ConfigurationData ToData(const ConfigurationRecord& record) {
  ConfigurationData data;
  CopySettings(record, data, 1, 0);
  return data;
}

void CloseConfigFile(Program& p) {
  if (p.m.Files().IsOpen(ConfigChannel)) Trap(p.tk, p.m.Files().Close(ConfigChannel));
}
}  // namespace

void ReadConfiguration(Program& p, const std::string& configDirectory) {
  Toolkit& tk = p.tk;
  DosFiles& files = p.m.Files();
  if (Trapped(tk, files.Open(ConfigChannel, configDirectory + ConfigurationFileName, FileMode::Input)) != 0) {
    std::string message;
    if (tk.ErrorNumber == err::PathNotFound) {
      message = configDirectory + " is a bad path for configuration file.";
    } else if (tk.ErrorNumber == err::FileNotFound) {
      message = "No configuration file found on path " + configDirectory;
    } else {
      message = "Error trying to read configuration file";
    }
    MessageBox(tk, message, MessageSeconds);
    return;
  }

  // A failing read leaves the contents short; the items not read keep their
  // values, as for a file that ends early.
  std::string contents;
  Trap(tk, files.ReadAll(ConfigChannel, contents, ConfigReadLimit));
  CloseConfigFile(p);

  ConfigurationData data = ToData(p.Configuration);
  ParseConfigurationFile(contents, data);
  CopySettings(data, p.Configuration, 0, 1);
}

namespace {
// Puts into `file` the settings that differ between `before` and `now`.
void TakeChanges(const ConfigurationData& before, const ConfigurationData& now, ConfigurationData& file) {
  auto take = [](const auto& b, const auto& n, auto& f) {
    if (b != n) f = n;
  };
  take(before.UseMono, now.UseMono, file.UseMono);
  take(before.ScreenBlanking, now.ScreenBlanking, file.ScreenBlanking);
  take(before.SoundOn, now.SoundOn, file.SoundOn);
  take(before.ToneDialing, now.ToneDialing, file.ToneDialing);
  take(before.UpperCaseLabels, now.UpperCaseLabels, file.UpperCaseLabels);
  take(before.DemonDelay, now.DemonDelay, file.DemonDelay);
  take(before.SortType, now.SortType, file.SortType);
  take(before.PackedColours, now.PackedColours, file.PackedColours);
  take(before.ModemInit, now.ModemInit, file.ModemInit);
  for (size_t i = 0; i < file.ReturnAddress.size(); ++i)
    take(before.ReturnAddress[i], now.ReturnAddress[i], file.ReturnAddress[i]);
  for (size_t i = 0; i < file.PrefixTable.size(); ++i)
    take(before.PrefixTable[i], now.PrefixTable[i], file.PrefixTable[i]);
}

// The message of a save that failed, by what failed.
std::string SaveFailure(int error, const std::string& fileName) {
  switch (error) {
    case err::DiskFull: return "Disk full - configuration not saved in " + fileName;
    case err::DeviceIOError: return "Unable to write configuration file " + fileName;
    default: return "Unable to open configuration file " + fileName;
  }
}
}  // namespace

void WriteConfiguration(Program& p, const std::string& fileName, const ConfigurationRecord& before) {
  Toolkit& tk = p.tk;
  CloseConfigFile(p);
  const ConfigurationData was = ToData(before), now = ToData(p.Configuration);
  bool replaced = false;
  const int e = Trapped(tk, p.m.Files().UpdateFile(fileName, ConfigReadLimit, [&](const std::string* existing) {
    if (existing == nullptr) return FormatConfigurationFile(now);
    ConfigurationData file = now;  // items the file lacks get this program's values
    ParseConfigurationFile(*existing, file);
    TakeChanges(was, now, file);
    return FormatConfigurationFile(file);
  }, replaced));
  if (e == err::None) return;
  MessageBox(tk, replaced ? "Configuration saved, but its folder could not be synced" : SaveFailure(e, fileName),
             MessageSeconds);
}

void SetColours(Program& p) {
  ConfigurationRecord& c = p.Configuration;
  ColourVariables& v = p.colours;
  if (c.PackedColours == 0) c.PackedColours = DefaultPackedColours;

  v.WindowBack = static_cast<int16_t>(c.PackedColours & 7);
  v.HighlightFore = static_cast<int16_t>(c.PackedColours / 256);
  v.WindowFore = static_cast<int16_t>((c.PackedColours / 16) & 15);
  v.QuestionBack = 7;
  v.MenuBarFore = 1;
  v.BlinkFore = 30;
  v.MenuBarBack = 7;
  v.ScreenBack = 3;
  v.SearchBack = 6;
  v.PanelBack = 3;
  v.MessageFore = 140;
  v.EditFore = 0;
  v.EditBack = 3;

  if (p.start.ColourDisplay == 0 || c.UseMono != 0) {
    v.WindowFore = 0;
    v.WindowBack = 7;
    v.HighlightFore = 0;
    v.QuestionBack = 7;
    v.MenuBarFore = 0;
    v.BlinkFore = 16;
    v.MenuBarBack = 7;
    v.ScreenBack = 7;
    v.SearchBack = 7;
    v.PanelBack = 0;
    v.MessageFore = 128;
    v.EditFore = 15;
    v.EditBack = 0;
  }
}
