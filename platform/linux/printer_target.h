#pragma once
// The printer that TELOXPRN names, with the label sheet (TELOXLABELS) and the
// envelope (TELOXENVELOPE) for the targets that lay out their own pages:
//  * "pdf:PATH": each job a PDF file (see pdf_printer.h);
//  * "cups" or "cups:QUEUE": each job as a PDF to the print spooler;
//  * anything else as printer.h reads it (a path, "|command", "lp-text[:QUEUE]",
//    empty for the default file), where labels and envelopes stay text.
// TELOXLABELS: "continuous" or empty (labels one after another) or the name of
// a sheet, from the sheet file (labels in the user's configuration folder) or
// the built-in table (page_layout.h). TELOXENVELOPE: empty (the envelope as
// text), DL, C5 or 10.
#include <functional>
#include <memory>
#include <string>

#include "platform/devices.h"

// Answers an environment variable (empty when unset).
using Environment = std::function<std::string(const std::string&)>;

// The printer the variables choose; nothing, with the reason in `problem`,
// when they name a sheet or envelope there is none of, or a PDF target that
// this build cannot print.
std::unique_ptr<Printer> MakePrinter(const Environment& env, std::string& problem);
// The user's sheet file: $XDG_CONFIG_HOME/telox/labels, or
// $HOME/.config/telox/labels.
std::string SheetFilePath(const Environment& env);
