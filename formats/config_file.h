#pragma once
// TELOX.CFG, the settings file of the program (also written by the converter).
//
// A text file of 21 lines, each ended by CR LF:
//   1       UseMono,ScreenBlanking,SoundOn,ToneDialing,UpperCaseLabels,
//           DemonDelay,SortType,PackedColours,0,0   (integers, no blanks)
//   2       ModemInit
//   3-6     ReturnAddress lines 1 to 4
//   7-11    five reserved texts, written as ""
//   12-21   PrefixTable entries 1 to 10 (the prefixes A to J)
// Every text is enclosed in double quotes. The reader goes by the order of the
// items only (see formats/items.h), not by the lines.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The settings in the order in which they are stored. The member values are
// the defaults that apply when there is no file.
struct ConfigurationData {
  int16_t UseMono = 0;          // non-zero: the monochrome colour scheme
  int16_t ScreenBlanking = 0;   // 1: blank the screen after 300 idle seconds
  int16_t SoundOn = 1;          // non-zero: tones and alerts are sounded
  int16_t ToneDialing = 0;      // non-zero: tone dialing, else pulse
  int16_t UpperCaseLabels = 0;  // non-zero (-1): labels and envelopes in capitals
  int16_t DemonDelay = 0;       // seconds before each automatic redial; 0 = off
  int16_t SortType = 0;         // 0 not sorted, 1..6 by the record field of that number
  int16_t PackedColours = 0;    // HighlightFore*256 + WindowFore*16 + WindowBack; 0 = 3825
  std::string ModemInit;
  std::array<std::string, 4> ReturnAddress;  // lines 1 to 4 at [0] to [3]
  std::array<std::string, 10> PrefixTable;   // entries 1 to 10 (A to J) at [0] to [9]

  bool operator==(const ConfigurationData&) const = default;
};

// The default window colours that PackedColours 0 stands for: yellow highlight,
// bright white on blue.
constexpr int16_t DefaultPackedColours = 3825;

// The 21 lines of the file for `data`, with CR LF line ends, 0 and "" in the
// reserved places.
std::string FormatConfigurationFile(const ConfigurationData& data);

// Reads the items of a file's contents into `data`, in the stored order:
// eight integers, two reserved integers, ModemInit, the four return-address
// lines, five reserved texts and the ten prefixes. An item that cannot be read
// (the data ended early, a text where an integer belongs, an integer out of the
// 16-bit range) is skipped silently and its field keeps the value it had. After
// the eight integers the corrections apply: PackedColours 0 becomes 3825,
// DemonDelay below 0 becomes 20 and above 999 becomes 999, and UseMono, SoundOn
// and ToneDialing become their absolute values.
void ParseConfigurationFile(std::string_view bytes, ConfigurationData& data);
