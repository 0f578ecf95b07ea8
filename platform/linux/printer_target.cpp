// Choosing the printer from TELOXPRN, TELOXLABELS and TELOXENVELOPE.
#include "platform/linux/printer_target.h"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/linux/pdf_printer.h"
#include "platform/linux/printer.h"
#include "platform/program_output.h"

namespace {

constexpr std::string_view PdfMark = "pdf:";
constexpr std::string_view Spooler = "cups";
// How long telox-pdf may take to check the sheet and the envelope.
constexpr double CheckTimeout = 10.0;
constexpr int CheckRefused = 2;

// What telox-pdf says of the sheet and the envelope named: empty when both
// are there, else the problem as the user's settings name it.
std::string SetupProblem(const PageSetup& setup) {
  if (setup.labels.empty() && setup.envelope.empty()) return {};
  std::vector<std::string> args = {setup.filter, "--check"};
  if (!setup.labels.empty()) args.insert(args.end(), {"--labels", setup.labels});
  if (!setup.envelope.empty()) args.insert(args.end(), {"--envelope", setup.envelope});
  const auto answer = AnswerOf(args, CheckTimeout);
  if (!answer) return setup.filter + " did not answer";
  if (answer->status == 0) return {};
  std::string said = answer->output.substr(0, answer->output.find('\n'));
  if (answer->status != CheckRefused || said.empty()) return setup.filter + " --check exited with status " + std::to_string(answer->status);
  // "labels: no label sheet L9999 (...)" names the setting it is about.
  for (const auto& [what, variable, value] :
       {std::tuple{std::string_view("labels: "), "TELOXLABELS=", setup.labels},
        std::tuple{std::string_view("envelope: "), "TELOXENVELOPE=", setup.envelope}})
    if (said.starts_with(what)) return variable + value + ": " + said.substr(what.size());
  return said;
}

}  // namespace

std::unique_ptr<Printer> MakePrinter(const Environment& env, std::string& problem) {
  const std::string target = env("TELOXPRN");
  const bool toFile = target.starts_with(PdfMark);
  const bool toSpooler = target == Spooler || target.starts_with(std::string(Spooler) + ":");
  if (!toFile && !toSpooler) return std::make_unique<LinuxPrinter>(target);
  const std::string where = toFile ? target.substr(PdfMark.size()) : target.substr(std::min(target.size(), Spooler.size() + 1));
  if (toFile && where.empty()) {
    problem = "TELOXPRN=pdf: names no file";
    return nullptr;
  }
  PageSetup setup{env("TELOXLABELS"), env("TELOXENVELOPE"), FilterProgram(env)};
  if (setup.filter.empty()) {
    problem = "TELOXPRN=" + target + ": telox-pdf not found (beside tx66, TELOXPDF or PATH)";
    return nullptr;
  }
  problem = SetupProblem(setup);
  if (!problem.empty()) return nullptr;
  return std::make_unique<PdfPrinter>(toFile ? PdfPrinter::Target::File : PdfPrinter::Target::Spooler, where,
                                      std::move(setup));
}
