#pragma once
// The user's settings, their file TELOX.CFG, and the colour set-up.
#include <array>
#include <cstdint>
#include <string>

struct Program;

struct ConfigurationRecord {
  int16_t UseMono = 0;
  int16_t ScreenBlanking = 0;
  int16_t SoundOn = 1;
  int16_t ToneDialing = 0;
  int16_t UpperCaseLabels = 0;
  int16_t DemonDelay = 0;
  int16_t SortType = 0;
  int16_t PackedColours = 0;
  std::string ModemInit;
  std::array<std::string, 5> ReturnAddress{};  // lines 1 to 4
  std::array<std::string, 11> PrefixTable{};   // entries 1 to 10 (letters A to J)
};

// Reads configDirectory + "TELOX.CFG" into the settings; a missing file or path
// is reported and the defaults stay.
void ReadConfiguration(Program& p, const std::string& configDirectory);
// Writes the whole of the settings to the named file.
void WriteConfiguration(Program& p, const std::string& fileName);
// Derives the colour variables from the settings and the display.
void SetColours(Program& p);
