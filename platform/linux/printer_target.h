#pragma once
// The printer that TELOXPRN names, with the label sheet (TELOXLABELS) and the
// envelope (TELOXENVELOPE) for the targets that lay out their own pages:
//  * "pdf:PATH": each job a PDF file (see pdf_printer.h);
//  * "cups" or "cups:QUEUE": each job as a PDF to the print spooler;
//  * anything else as printer.h reads it (a path, "|command", "lp-text[:QUEUE]",
//    empty for the default file), where labels and envelopes stay text.
// TELOXLABELS: "continuous" or empty (labels one after another) or the name of
// a sheet, from the sheet file (labels in the user's configuration folder) or
// telox-pdf's built-in table. TELOXENVELOPE: empty (the envelope as text), DL,
// C5, 10, DL-window, C5-window or 10-window. The PDF targets need telox-pdf
// (pdf_printer.h: FilterProgram), which is asked at once whether the sheet
// and the envelope named are there.
#include <functional>
#include <memory>
#include <string>

#include "platform/devices.h"

// Answers an environment variable (empty when unset).
using Environment = std::function<std::string(const std::string&)>;

// The printer the variables choose; nothing, with the reason in `problem`,
// when they name a sheet or envelope there is none of, or a PDF target
// without a telox-pdf to draw its pages.
std::unique_ptr<Printer> MakePrinter(const Environment& env, std::string& problem);
