#pragma once
// The program-setup fixture: TELOX.CFG in the current directory read as
// start-up reads it, and the script helpers that move through the setup list.
#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "support/fixture.h"
#include "tx66/config/setup.h"
#include "tx66/program/configuration.h"

// The items of the setup list, by number.
enum SetupItem {
  ColourItem = 1,
  SoundItem,
  BlankingItem,
  DialTypeItem,
  ModemItem,
  LabelItem,
  DelayItem,
  SortItem,
  SaveItem,
  ExitNoSaveItem,
  InfoItem,
  AddressItem,
};

// TELOX.CFG as the program writes it, with the first line and the modem string
// given, the return address Ann Archer / 1 Main St / Springfield / (empty) and
// the prefix A "9,".
inline std::string SetupConfigFile(const std::string& line1, const std::string& modemInit = "ATZ") {
  std::string f = line1 + "\r\n\"" + modemInit + "\"\r\n\"Ann Archer\"\r\n\"1 Main St\"\r\n\"Springfield\"\r\n\"\"\r\n";
  for (int i = 0; i < 5; ++i) f += "\"\"\r\n";
  f += "\"9,\"\r\n";
  for (int i = 0; i < 9; ++i) f += "\"\"\r\n";
  return f;
}

inline constexpr const char* DefaultLine1 = "0,0,1,0,0,0,0,3825,0,0";

class SetupTest : public SimTest {
 protected:
  void SetUp() override { Start(DefaultLine1); }
  // The settings read from a TELOX.CFG with this first line, colours set.
  void Start(const std::string& line1, const std::string& modemInit = "ATZ") {
    dir.Write("TELOX.CFG", SetupConfigFile(line1, modemInit));
    ReadConfiguration(*p, "");
    SetColours(*p);
  }
  ConfigurationRecord& c() { return p->Configuration; }
  // Moves the list's highlight from item `from` to item `to` and chooses it.
  void ThenChoose(int from, int to) {
    sim.Then([from, to](SimMachine& m) {
      for (int k = from; k < to; ++k) m.Key(key::Down);
      for (int k = from; k > to; --k) m.Key(key::Up);
      m.Type("\r");
    });
  }
  // The setup on TELOX.CFG in the current directory, to the end of the script.
  void Run(const std::string& configFile = "TELOX.CFG") {
    ProgramSetup(*p, configFile);
    EXPECT_TRUE(sim.ScriptDone()) << sim.ScreenDump();
  }
  // The first line of TELOX.CFG with its line end.
  std::string Line1() const {
    const std::string f = dir.Read("TELOX.CFG");
    return f.substr(0, f.find('\n') + 1);
  }
};
