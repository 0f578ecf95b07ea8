#pragma once
// The user's settings (the Configuration record), their file TELOX.CFG in the
// configuration directory, and the colour set-up that turns the settings into
// the colour variables of every screen.
#include <array>
#include <cstdint>
#include <string>

struct Program;

// The settings, held for the whole run. The member values are the defaults that
// apply when there is no file. The file's layout is in formats/config_file.h.
struct ConfigurationRecord {
  int16_t UseMono = 0;          // non-zero: the monochrome colour scheme
  int16_t ScreenBlanking = 0;   // 1: the lists blank the screen after 300 idle seconds
  int16_t SoundOn = 1;          // non-zero: tones and alerts are sounded
  int16_t ToneDialing = 0;      // non-zero: tone dialing, else pulse
  int16_t UpperCaseLabels = 0;  // non-zero: labels and envelopes in capitals
  int16_t DemonDelay = 0;       // seconds before each automatic redial; 0 = off
  int16_t SortType = 0;         // 0 not sorted, 1..6 by that record field
  int16_t PackedColours = 0;    // HighlightFore*256 + WindowFore*16 + WindowBack; 0 = 3825
  std::string ModemInit;
  std::array<std::string, 5> ReturnAddress{};  // lines 1 to 4
  std::array<std::string, 11> PrefixTable{};   // entries 1 to 10 (letters A to J)
};

// The name of the settings file in the configuration directory.
inline constexpr const char* ConfigurationFileName = "TELOX.CFG";

// Reads configDirectory + "TELOX.CFG" into the settings. When the file cannot
// be opened, a message window says why for 4 seconds and every setting keeps
// its value: "<dir> is a bad path for configuration file." (path not found),
// "No configuration file found on path <dir>" (file not found), else "Error
// trying to read configuration file". Items that cannot be read are skipped
// silently; the read values are corrected (see formats/config_file.h).
void ReadConfiguration(Program& p, const std::string& configDirectory);

// Saves the settings that differ from `before` (the settings when the user
// began to change them) into the named file. The file is read again under the
// lock of its folder and only those settings are changed in it, so that two
// programs saving at once both keep their changes; a file that does not exist
// yet gets every setting. It is replaced as a whole (a temporary file renamed
// into place), so a failure leaves the old file as it was, and is reported for
// 4 seconds: "Unable to open configuration file " + the name (it cannot be
// created, is read-only or no plain file), "Disk full - configuration not
// saved in " + the name, or "Unable to write configuration file " + the name
// (an I/O error); ErrorNumber stays set. A folder that cannot be synced after
// the file is in place is a warning: "Configuration saved, but its folder
// could not be synced". The settings in memory stay either way.
void WriteConfiguration(Program& p, const std::string& fileName, const ConfigurationRecord& before);

// Derives the thirteen colour variables from PackedColours (0 becomes 3825)
// for the colour scheme, or sets the monochrome scheme when there is no colour
// display or UseMono is non-zero. PackedColours is kept for switching back.
void SetColours(Program& p);
