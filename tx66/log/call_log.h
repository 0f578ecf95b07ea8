#pragma once
// The call log TELOX.LOG in the configuration folder: a text of CR LF lines,
// only ever appended to. It opens with a header of five lines; each logged call
// is an entry line (date, start time, length, name, number) followed by its
// note lines. This module writes it and holds the note editor.
#include <cstdint>
#include <string>

#include "formats/log_line.h"

struct Program;

// The name of the call log in the configuration folder.
inline constexpr const char* CallLogFileName = "TELOX.LOG";
// The file channel the call log is opened on.
inline constexpr int CallLogChannel = 4;
// The number of header lines before the first entry.
inline constexpr int LogHeaderLines = calllog::HeaderLineCount;
// The note lines of the editor, and the longest text of one.
inline constexpr int NoteLineCount = 10;
inline constexpr int NoteWidth = 61;

// The five header lines, each ended by CR LF, as a new log begins.
std::string LogHeader();

// Appends the entry of one call and the first noteCount of NoteLines to the log
// in configPath, creating it with its header. The entry goes out whole or not
// at all; a failure is shown on the status line for 4 seconds after the alert
// tones. Answers 0 when the call was logged, else the error number.
int16_t WriteLogEntry(Program& p, const std::string& configPath, const std::string& startDate,
                      const std::string& startTime, const std::string& elapsed, const std::string& name,
                      const std::string& phone, int noteCount);

// The note editor over NoteLines; noteCount receives the number of the last
// line that is not empty (0 when all are).
void EnterLogNote(Program& p, int& noteCount);
