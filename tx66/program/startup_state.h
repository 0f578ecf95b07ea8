#pragma once
// Start-up state: what the program learned when it started, and the main menu's
// texts. Lives for the whole run.
#include <array>
#include <cstdint>
#include <string>

#include "formats/version.h"

struct StartupState {
  std::string ProgramVersion = TeloxVersion;
  std::string BuildDate = TeloxBuildDate;
  int16_t ColourDisplay = -1;
  int16_t StartForeground = 7;
  int16_t StartBackground = 0;
  std::array<std::string, 5> CommandWords{};  // elements 1 to 4
  int16_t CommandWordCount = 0;
  int16_t SizeLimit = 501;
  // The most elements a directory table may have; a larger one counts as too
  // large (error 9) like one the memory cannot hold. The default admits every
  // 16-bit SizeLimit; tests lower it to see the tables shrink.
  int32_t TableLimit = 32769;
  std::string DirectoryPath;
  std::string DirectoryName;
  std::string ConfigPath;
  int16_t MenuCount = 13;
  std::array<std::string, 15> MenuItems{};  // elements 1 to 14
  std::string MenuTitle = " Select a Function";
  int16_t MousePresent = 0;
};
