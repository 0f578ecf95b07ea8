#pragma once
// All state of one run of the program. A test builds a fresh Program on a fresh
// simulated machine; "Try again" builds a new one.
#include "platform/machine.h"
#include "tx66/program/log_state.h"
#include "tx66/program/configuration.h"
#include "tx66/program/directory_state.h"
#include "tx66/program/selection_state.h"
#include "tx66/program/modem_state.h"
#include "tx66/program/printing_state.h"
#include "tx66/program/startup_state.h"
#include "tx66/toolkit/toolkit.h"

struct Program {
  explicit Program(Machine& machine) : m(machine), tk(machine) {
    tk.settings.SoundOn = &Configuration.SoundOn;
    tk.settings.UseMono = &Configuration.UseMono;
    tk.settings.ColourDisplay = &start.ColourDisplay;
    tk.settings.Colours = &colours;
    tk.settings.ProgramVersion = &start.ProgramVersion;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Machine& m;
  Toolkit tk;
  StartupState start;
  ConfigurationRecord Configuration;
  ColourVariables colours;
  DirectoryState dir;
  DeletedStore deleted;
  SelectionState sel;
  ModemState modem;
  LogState log;
  PrintingState printing;
};
