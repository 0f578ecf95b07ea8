#pragma once
// The printer channel: the printer's control codes, and printed lines that
// end with CR LF and break at the channel's line width. Every write goes to
// the trap in force (the printing trap while printing).
#include <cstddef>
#include <cstdint>
#include <string>

struct Program;

namespace printer {
inline constexpr const char* Reset = "\x1b@";  // back to the power-on settings
inline constexpr const char* Condensed = "\x0f";  // narrow characters
inline constexpr const char* FormFeed = "\x0c";   // the next page
inline constexpr int NormalWidth = 80;
inline constexpr int LongWidth = 180;  // from the first long listing on
// The job goes to the printer in blocks of this size (and its rest at the end).
inline constexpr size_t Block = 64 * 1024;
// The longest wait for the printer between two looks for ESC (and the idle
// wait of a clock tick that follows it while the printer is busy).
inline constexpr double SendSlice = 0.05;
}  // namespace printer

// Sends a control code, without a line end; it does not count in the width.
void PrinterCode(Program& p, const std::string& code);
// Prints the text and ends the line. A line longer than the width goes on on
// the next line; a byte below 32 prints as a blank, so a text never carries a
// control code.
void PrinterLine(Program& p, const std::string& text);
// The channel's line width for the rest of the run.
void SetPrinterWidth(Program& p, int width);
// How handing the job to the printer went.
enum class SendResult { Sent, Failed, Canceled };
// Hands the job to the printer once a block of it is queued, a short wait at
// a time; while the printer is busy, the cancel key is looked for and the
// machine's idle wait runs between the waits (see EscapeForPrinting). A
// failure goes to the trap in force.
SendResult SendPrinterBlocks(Program& p);
// Ends the print job, a short wait at a time with the cancel key looked for
// between the waits; answers the error of a job that failed at its end (0,
// 25, 27), also handed to the trap in force, and 0 for a job canceled.
int16_t EndPrinterJob(Program& p);
