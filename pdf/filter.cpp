// The filter: options, the job read in blocks, pages drawn as they come.
#include "pdf/filter.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "formats/text.h"
#include "formats/version.h"
#include "pdf/page_layout.h"
#include "pdf/pdf_render.h"
#include "pdf/spooler.h"

namespace pdffilter {
namespace {

constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int BadUsage = 2;
constexpr size_t ReadBlock = 64 * 1024;
constexpr size_t LargestSheetFile = 64 * 1024;
constexpr const char* Continuous = "CONTINUOUS";
constexpr std::string_view SpoolerOption = "--spooler";
// The lines of a label or a return address a job may say it has.
constexpr int MostBlockLines = 1000;

constexpr const char* Usage =
    "Usage: telox-pdf [OPTION]... < JOB > JOB.pdf\n"
    "A print job of tx66 (its printer bytes) as a PDF document.\n"
    "\n"
    "  --job KIND          pages (default), labels:LINES or envelope:LINES\n"
    "  --labels SHEET      the label sheet for labels (default TELOXLABELS)\n"
    "  --envelope SIZE     DL, C5, 10, DL-window, C5-window or 10-window\n"
    "                      (default TELOXENVELOPE)\n"
    "  --paper PAPER       A3, A4, A5, Letter, Legal or a media name\n"
    "  --sheet-file FILE   the file of label sheets\n"
    "  --spooler[=QUEUE]   hand the PDF to lp instead of standard output\n"
    "  --check             only check the sheet and the envelope\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "See man telox-pdf.\n";

void Say(const std::string& text) { std::fprintf(stderr, "telox-pdf: %s\n", text.c_str()); }

// What the job holds, as the program that printed it says.
enum class PrintKind { Pages, Labels, Envelope };

struct Options {
  PrintKind kind = PrintKind::Pages;
  int blockLines = 0;
  std::string labels, labelsFrom;      // the sheet's name and where it was named
  std::string envelope, envelopeFrom;  // the envelope's name and where it was named
  std::string paper;
  std::optional<std::string> sheetFile;
  std::optional<std::string> queue;  // to the spooler
  bool check = false;
  bool help = false, version = false;
};

// "labels:6" as the kind and its lines; false for anything else.
bool ReadKind(std::string_view text, Options& o) {
  if (text == "pages") {
    o.kind = PrintKind::Pages;
    o.blockLines = 0;
    return true;
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = text.substr(0, colon), lines = text.substr(colon + 1);
  if (name == "labels") o.kind = PrintKind::Labels;
  else if (name == "envelope") o.kind = PrintKind::Envelope;
  else return false;
  const auto [end, ec] = std::from_chars(lines.data(), lines.data() + lines.size(), o.blockLines);
  return ec == std::errc() && end == lines.data() + lines.size() && o.blockLines >= 0 &&
         o.blockLines <= MostBlockLines;
}

// The options; nothing, with the reason said, for options that say nothing
// this program knows.
std::optional<Options> ReadOptions(const std::vector<std::string>& args, const Environment& env) {
  Options o;
  o.labels = env("TELOXLABELS");
  o.labelsFrom = "TELOXLABELS=" + o.labels;
  o.envelope = env("TELOXENVELOPE");
  o.envelopeFrom = "TELOXENVELOPE=" + o.envelope;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued = a == "--job" || a == "--labels" || a == "--envelope" || a == "--paper" || a == "--sheet-file";
    if (valued && i + 1 == args.size()) {
      Say(a + " needs a value; see telox-pdf --help");
      return std::nullopt;
    }
    if (a == "--job") {
      if (!ReadKind(args[++i], o)) {
        Say("--job " + args[i] + ": not pages, labels:LINES or envelope:LINES");
        return std::nullopt;
      }
    } else if (a == "--labels") {
      o.labels = args[++i];
      o.labelsFrom = "--labels " + o.labels;
    } else if (a == "--envelope") {
      o.envelope = args[++i];
      o.envelopeFrom = "--envelope " + o.envelope;
    } else if (a == "--paper") {
      o.paper = args[++i];
    } else if (a == "--sheet-file") {
      o.sheetFile = args[++i];
    } else if (a == SpoolerOption) {
      o.queue = "";
    } else if (a.starts_with(std::string(SpoolerOption) + "=")) {
      o.queue = a.substr(SpoolerOption.size() + 1);
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else {
      Say("unknown option " + a + "; see telox-pdf --help");
      return std::nullopt;
    }
  }
  if (!o.sheetFile) o.sheetFile = SheetFilePath(env);
  return o;
}

// The sheet file's text; empty when there is none.
std::string ReadSheetFile(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  std::string text(LargestSheetFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// What the options choose to print on.
struct Setup {
  std::optional<page::LabelSheet> sheet;  // none: labels one after another
  std::optional<page::Envelope> envelope;  // none: the envelope as lines of text
  std::optional<page::Paper> paper;        // none: the spooler's, the locale's or A4
};

// Why a setting names nothing there is: the setting ("labels", "envelope",
// "paper"), where it was set, and why.
struct Problem {
  std::string about, from, why;
};

// The sheet, the envelope and the paper named; nothing, with the problem, for
// a name that names none there is.
std::optional<Setup> FindSetup(const Options& o, Problem& problem) {
  Setup s;
  if (!o.labels.empty() && Upper(o.labels) != Continuous) {
    std::string why;
    s.sheet = page::FindSheet(o.labels, ReadSheetFile(*o.sheetFile), why);
    if (!s.sheet) {
      problem = {"labels", o.labelsFrom, why + (o.sheetFile->empty() ? "" : " (" + *o.sheetFile + ")")};
      return std::nullopt;
    }
  }
  if (!o.envelope.empty()) {
    s.envelope = page::EnvelopeNamed(o.envelope);
    if (!s.envelope) {
      problem = {"envelope", o.envelopeFrom, "not DL, C5, 10, DL-window, C5-window or 10-window"};
      return std::nullopt;
    }
  }
  if (!o.paper.empty()) {
    s.paper = page::PaperNamed(o.paper);
    if (!s.paper) {
      problem = {"paper", "--paper " + o.paper, "not A3, A4, A5, Letter, Legal or a media name with its size"};
      return std::nullopt;
    }
  }
  return s;
}

// Where the PDF goes: the output or `lp`.
class Destination {
 public:
  Destination(int output, const std::optional<std::string>& queue, const std::string& media) : output_(output) {
    if (queue) spooler_ = std::make_unique<SpoolerJob>(*queue, media);
  }
  bool Ready() const { return !spooler_ || spooler_->Started(); }
  bool Write(std::string_view bytes) {
    failed_ = !WriteAll(bytes);
    return !failed_;
  }
  bool Finish() { return !spooler_ || spooler_->Finish(); }
  // True once a write has failed.
  bool WriteFailed() const { return failed_; }
  // Why a write failed.
  std::string Reason() const {
    if (spooler_) return "lp did not take the job";
    return std::string(std::strerror(error_)) + ": standard output";
  }

 private:
  bool WriteAll(std::string_view bytes) {
    if (spooler_) return spooler_->Write(bytes);
    while (!bytes.empty()) {
      const ssize_t n = ::write(output_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  int output_;
  std::unique_ptr<SpoolerJob> spooler_;
  int error_ = 0;
  bool failed_ = false;
};

// The job's pages as they come from the input, each handed to `page` as soon
// as it is whole: 0, or the errno of a failed read.
template <typename OnPage>
int ReadPages(int input, OnPage page) {
  page::JobReader reader;
  std::string block(ReadBlock, '\0');
  for (;;) {
    const ssize_t n = ::read(input, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (page::JobPage& p : reader.Feed(std::string_view(block.data(), static_cast<size_t>(n)))) page(std::move(p));
  }
  if (auto last = reader.End()) page(std::move(*last));
  return 0;
}

}  // namespace

std::string SheetFilePath(const Environment& env) {
  const std::string config = env("XDG_CONFIG_HOME");
  if (!config.empty()) return config + "/telox/labels";
  const std::string home = env("HOME");
  return home.empty() ? std::string() : home + "/.config/telox/labels";
}

int Run(const std::vector<std::string>& args, const Environment& env, int input, int output) {
  const std::optional<Options> o = ReadOptions(args, env);
  if (!o) return BadUsage;
  if (o->help) {
    std::fputs(Usage, stdout);
    return Done;
  }
  if (o->version) {
    std::printf("telox-pdf %s\n", TeloxVersion);
    return Done;
  }
  Problem problem;
  const std::optional<Setup> setup = FindSetup(*o, problem);
  if (o->check) {
    if (!setup) std::printf("%s: %s\n", problem.about.c_str(), problem.why.c_str());
    return setup ? Done : BadUsage;
  }
  if (!setup) {
    Say(problem.from + ": " + problem.why);
    return BadUsage;
  }

  const bool onSheet = o->kind == PrintKind::Labels && setup->sheet;
  const bool onEnvelope = o->kind == PrintKind::Envelope && setup->envelope;
  std::string media;  // the spooler's media, for pages that are not on the queue's paper
  if (onSheet) media = setup->sheet->paper.media;
  if (onEnvelope) media = setup->envelope->paper.media;
  page::Paper paper = page::A4();
  if (!onSheet && !onEnvelope) {
    std::optional<page::Paper> p = setup->paper;
    if (!p && o->queue) p = QueuePaper(*o->queue);
    if (!p) p = LocalePaper();
    if (p) paper = *p;
  }

  Destination to(output, o->queue, media);
  if (!to.Ready()) {
    Say("lp could not be started");
    return Failed;
  }
  PdfWriter writer([&to](std::string_view bytes) { return to.Write(bytes); });
  const page::FontMetrics font = PdfFontMetrics();
  std::vector<page::JobPage> whole;  // labels on a sheet, an envelope
  const int blockLines = o->kind == PrintKind::Labels ? o->blockLines : 0;
  const int readError = ReadPages(input, [&](page::JobPage p) {
    if (onSheet || onEnvelope) {
      whole.push_back(std::move(p));
      return;
    }
    for (const page::LaidPage& laid : page::LayOutPages({p}, paper, font, blockLines)) writer.AddPage(laid);
  });
  if (onSheet)
    for (const page::LaidPage& laid : page::LayOutLabels(whole, *setup->sheet, o->blockLines, font))
      writer.AddPage(laid);
  if (onEnvelope && !whole.empty()) writer.AddPage(page::LayOutEnvelope(whole, *setup->envelope, o->blockLines, font));
  const bool written = writer.Finish();
  const bool taken = to.Finish();
  if (readError != 0) {
    Say(std::string(std::strerror(readError)) + ": standard input");
    return Failed;
  }
  if (!written) {
    Say(to.WriteFailed() ? to.Reason() : "the PDF could not be drawn");
    return Failed;
  }
  if (!taken) return Failed;  // lp has said why
  return Done;
}

}  // namespace pdffilter
