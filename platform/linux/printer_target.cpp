// Choosing the printer from TELOXPRN, TELOXLABELS and TELOXENVELOPE.
#include "platform/linux/printer_target.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "formats/text.h"
#include "platform/linux/page_layout.h"
#include "platform/linux/printer.h"
#ifdef TELOX_HAVE_PDF
#include "platform/linux/pdf_printer.h"
#endif

namespace {

constexpr std::string_view PdfMark = "pdf:";
constexpr std::string_view Spooler = "cups";
#ifdef TELOX_HAVE_PDF
constexpr const char* Continuous = "CONTINUOUS";
// Reading stops at this size: whatever follows in a longer file is dropped, even in the middle of
// a line.
constexpr size_t LargestSheetFile = 64 * 1024;

// The sheet file's text; empty when there is none.
std::string ReadSheetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(LargestSheetFile, '\0');
  // A file that cannot be opened needs no check: the read then takes nothing, gcount() is 0 and
  // the text shrinks to empty.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}
#else
constexpr std::string_view TextSpooler = "lp-text";
#endif

}  // namespace

std::string SheetFilePath(const Environment& env) {
  const std::string config = env("XDG_CONFIG_HOME");
  // A variable set to nothing counts as unset. With neither folder known the path is empty, and
  // MakePrinter then reads no file.
  if (!config.empty()) return config + "/telox/labels";
  const std::string home = env("HOME");
  return home.empty() ? std::string() : home + "/.config/telox/labels";
}

std::unique_ptr<Printer> MakePrinter(const Environment& env, std::string& problem) {
  const std::string target = env("TELOXPRN");
  const bool toFile = target.starts_with(PdfMark);
  const bool toSpooler = target == Spooler || target.starts_with(std::string(Spooler) + ":");
  // Every other target leaves here before the label and envelope variables are read, so a wrong
  // name in them cannot stop it.
  if (!toFile && !toSpooler) return std::make_unique<LinuxPrinter>(target);
  // The min keeps substr from throwing when no colon follows: "cups" gives substr(4), which is
  // empty, and "cups:office" gives substr(5), "office".
  const std::string where = toFile ? target.substr(PdfMark.size()) : target.substr(std::min(target.size(), Spooler.size() + 1));
#ifdef TELOX_HAVE_PDF
  PageSetup setup;
  const std::string labels = env("TELOXLABELS");
  // Upper-casing serves this comparison only; FindSheet gets the name as the user typed it.
  if (!labels.empty() && Upper(labels) != Continuous) {
    const std::string file = SheetFilePath(env);
    std::string why;
    setup.sheet = page::FindSheet(labels, file.empty() ? "" : ReadSheetFile(file), why);
    if (!setup.sheet) {
      problem = "TELOXLABELS=" + labels + ": " + why + " (" + file + ")";
      return nullptr;
    }
  }
  const std::string envelope = env("TELOXENVELOPE");
  if (!envelope.empty()) {
    setup.envelope = page::EnvelopeNamed(envelope);
    if (!setup.envelope) {
      problem = "TELOXENVELOPE=" + envelope + ": not DL, C5 or 10";
      return nullptr;
    }
  }
  // Only a file target needs a name; an empty queue is accepted.
  if (toFile && where.empty()) {
    problem = "TELOXPRN=pdf: names no file";
    return nullptr;
  }
  return std::make_unique<PdfPrinter>(toFile ? PdfPrinter::Target::File : PdfPrinter::Target::Spooler, where,
                                      std::move(setup));
#else
  // "cups:office" passes this test and goes on as "lp-text:office".
  if (toFile) {
    problem = "TELOXPRN=" + target + ": this tx66 was built without PDF printing";
    return nullptr;
  }
  // Without PDF printing the spooler gets the text.
  return std::make_unique<LinuxPrinter>(std::string(TextSpooler) + (where.empty() ? "" : ":" + where));
#endif
}
