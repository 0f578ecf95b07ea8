#pragma once
// telox-pdf: a print job's printer bytes in, its PDF out. The job is read as
// it comes and each page is drawn and written before the next is read, so
// that a job of any length takes about the memory of one page (labels on a
// sheet and an envelope are laid out from the whole job, which is small).
//
//   telox-pdf [--job pages|labels:LINES|envelope:LINES] [--labels SHEET]
//             [--envelope SIZE] [--paper PAPER] [--sheet-file FILE]
//             [--spooler[=QUEUE]] [--check]
//
// --job says what the job holds, as the program that printed it knows:
// pages (the default), labels of LINES lines each, or an envelope whose first
// LINES lines are the return address. Labels go on the sheet --labels names
// (default TELOXLABELS; "continuous" or none: labels one after another on
// pages), an envelope on the envelope --envelope names (default TELOXENVELOPE;
// none: the envelope as lines on a page). --paper is the paper of pages
// (default: the spooler queue's with --spooler, else the locale's LC_PAPER,
// else A4). --sheet-file is the file of label sheets (default
// $XDG_CONFIG_HOME/telox/labels or $HOME/.config/telox/labels). --spooler hands
// the PDF to `lp` (on QUEUE, or the spooler's default) instead of standard
// output, on the sheet's or the envelope's media for labels and envelopes.
// --check reads no job: it only says whether the sheet and the envelope named
// are there (the problem on standard output).
//
// Exit status: 0 done, 1 the PDF could not be drawn or written (or `lp`
// refused it), 2 bad options or settings; the reason on standard error.
#include <functional>
#include <string>
#include <vector>

namespace pdffilter {

// Answers an environment variable (empty when unset).
using Environment = std::function<std::string(const std::string&)>;

// The user's sheet file: $XDG_CONFIG_HOME/telox/labels, or
// $HOME/.config/telox/labels; empty without either.
std::string SheetFilePath(const Environment& env);

// Runs the filter with these arguments (the program's name left out) on the
// job read from `input` and the PDF written to `output`: the exit status.
int Run(const std::vector<std::string>& args, const Environment& env, int input, int output);

}  // namespace pdffilter
