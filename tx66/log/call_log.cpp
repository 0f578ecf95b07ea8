// The call log: its header and entry lines, the one append of an entry with its
// notes, and the note editor.
#include "tx66/log/call_log.h"

#include "formats/text.h"
#include "platform/dos_files.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "tx66/program/program.h"
#include "tx66/toolkit/editfield.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

const std::string kLineEnd = "\r\n";
constexpr double kFailureSeconds = 4;

// The notes window: its interior rows and columns.
constexpr int kNoteTop = 10;
constexpr int kNoteLeft = 10;
constexpr int kNoteRight = 70;

// One line of the log: control characters made blanks so that it stays one
// line and hides nothing after it.
std::string LogLine(const std::string& text) { return BlankControls(text) + kLineEnd; }

// The entry line and its note lines, as they are appended.
std::string EntryText(const LogState& log, const std::string& startDate, const std::string& startTime,
                      const std::string& elapsed, const std::string& name, const std::string& phone,
                      int noteCount) {
  std::string text = LogLine(calllog::EntryLine(startDate, startTime, elapsed, name, phone));
  for (int i = 1; i <= noteCount && i <= NoteLineCount; ++i) text += LogLine(calllog::NoteLine(log.NoteLines[i]));
  return text;
}

// The failure of a log write: an empty screen and the text on the status line
// for 4 seconds, after the alert tones where they are wanted (a log that
// cannot be opened, not one that cannot be written).
void LogFailure(Program& p, const std::string& text, bool tones) {
  if (tones) AlertTones(p.tk);
  NewScreen(p.tk);
  StatusLine(p.tk, text);
  double seconds = kFailureSeconds;
  int escaped = 0;
  WAIT(p.tk, seconds, escaped);
}

// Creates the log when it does not exist yet (its header comes with the first
// entry). Answers the error that keeps the log from being opened, 0 when it
// exists or was created.
int16_t MakeSureLogExists(Program& p, const std::string& fileName) {
  DosFiles& files = p.m.Files();
  int16_t e = Trapped(p.tk, files.Open(CallLogChannel, fileName, FileMode::Input));
  files.Close(CallLogChannel);
  if (e == err::FileNotFound) {
    e = Trapped(p.tk, files.Open(CallLogChannel, fileName, FileMode::Append));
    files.Close(CallLogChannel);
  }
  return e;
}

}  // namespace

std::string LogHeader() {
  std::string header;
  for (const std::string& line : calllog::HeaderLines()) header += line + kLineEnd;
  return header;
}

int16_t WriteLogEntry(Program& p, const std::string& configPath, const std::string& startDate,
                      const std::string& startTime, const std::string& elapsed, const std::string& name,
                      const std::string& phone, int noteCount) {
  DosFiles& files = p.m.Files();
  const std::string fileName = configPath + CallLogFileName;
  files.Close(CallLogChannel);
  if (int16_t e = MakeSureLogExists(p, fileName)) {
    LogFailure(p, "   Can not open log file  ", true);
    return e;
  }
  int16_t e = Trapped(p.tk, files.Open(CallLogChannel, fileName, FileMode::Append));
  if (e == err::None) {
    const std::string text = EntryText(p.log, startDate, startTime, elapsed, name, phone, noteCount);
    e = Trapped(p.tk, files.AppendWhole(CallLogChannel, text, LogHeader()));
  }
  files.Close(CallLogChannel);
  if (e != err::None) LogFailure(p, "   Can not write to log file    ", false);
  return e;
}

namespace {

// The notes window with the ten lines, in black on the menu-bar background.
void DrawNotes(Program& p) {
  const int back = p.tk.Colours().MenuBarBack;
  int style = 4, explode = 0, shadow = 1;
  MAKEWIND(p.tk, kNoteTop, kNoteLeft, kNoteTop + NoteLineCount - 1, kNoteRight, style, 0, back, explode, shadow,
           "NOTE TO BE ENTERED INTO LOG FILE");
  SetPrintColours(p.tk, 0, back);
  for (int i = 1; i <= NoteLineCount; ++i) {
    Locate(p.tk, kNoteTop + i - 1, kNoteLeft);
    Print(p.tk, p.log.NoteLines[i]);
  }
}

// The number of the last note line that is not empty.
int LastNoteLine(const LogState& log) {
  for (int i = NoteLineCount; i >= 1; --i)
    if (!log.NoteLines[i].empty()) return i;
  return 0;
}

bool EndsNoteLine(int16_t key) {
  return key == key::Enter || key == key::Esc || key == key::Up || key == key::Down || key == key::F10;
}

}  // namespace

void EnterLogNote(Program& p, int& noteCount) {
  ScreenImage saved;
  SaveScreen(p.tk, 0, saved);
  NewScreen(p.tk);
  StatusLine(p.tk, "Press ESC or right button when done, F10 to clear previous text.");
  DrawNotes(p);
  int line = 1;
  for (;;) {
    const int row = kNoteTop + line - 1;
    std::string& text = p.log.NoteLines[line];
    int16_t key = 0;
    do {
      SetPrintColours(p.tk, 0, p.tk.Colours().MenuBarBack);
      Locate(p.tk, row, kNoteLeft);
      EditField(p.tk, text, kNoteLeft, kNoteRight, key);
    } while (!EndsNoteLine(key));
    if (key == key::Esc) {
      noteCount = LastNoteLine(p.log);
      RestoreScreen(p.tk, 0, saved);
      return;
    }
    Locate(p.tk, row, kNoteLeft);
    Print(p.tk, PadField(text, NoteWidth));
    if (key == key::F10) {
      for (std::string& t : p.log.NoteLines) t.clear();
      DrawNotes(p);
      line = 1;
      continue;
    }
    if (key == key::Up)
      line = line == 1 ? NoteLineCount : line - 1;
    else
      line = line == NoteLineCount ? 1 : line + 1;
  }
}
