#pragma once
// How a print job becomes pages, for a printer that lays out its own pages (a
// PDF): the job's lines, print modes and page breaks read back from the
// printer bytes; the papers, envelopes and sheets of labels; and where each
// line goes on a page, in which size. No drawing here: the pages come out as
// lines of text placed on them. Lengths are in points (1/72 in).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace page {

struct Size {
  double width = 0;
  double height = 0;
};

// A paper or an envelope: its name, its size as it lies on the page (an
// envelope lies landscape), and the media name the spooler knows it by.
struct Paper {
  std::string name;
  Size size;
  std::string media;
};

Paper A4();
// A paper by its name, without regard to case: A3, A4, A5, Letter, Legal, or a
// self-describing media name such as "iso_a4_210x297mm" or
// "na_letter_8.5x11in".
std::optional<Paper> PaperNamed(std::string_view name);
// The default paper in what `lpoptions -l` lists (the starred choice of its
// PageSize or media line), or in what `lpoptions` lists (its media= or
// PageSize= option); nothing when neither names a paper this table knows.
std::optional<Paper> SpoolerPaper(std::string_view optionsListing, std::string_view options);

// A box on a page, from the page's left edge and its bottom edge.
struct Box {
  double left = 0;
  double bottom = 0;
  double width = 0;
  double height = 0;
};

// An envelope: its paper, landscape, and the window of a window envelope.
struct Envelope {
  Paper paper;
  std::optional<Box> window;
};
// The envelope by its name, without regard to case: DL, C5 or 10, or the
// window envelopes DL-window and C5-window (a window 90 x 45 mm, 20 mm from
// the left and 15 mm from the bottom) and 10-window (4.5 x 1.125 in, 7/8 in
// from the left and 1/2 in from the bottom).
std::optional<Envelope> EnvelopeNamed(std::string_view name);

// A sheet of labels: its paper, labels in columns and rows, the top left
// corner of the first label from the paper's top left corner, and the pitch
// from one label to the next across and down.
struct LabelSheet {
  std::string name;
  Paper paper;
  int columns = 0;
  int rows = 0;
  Size label;
  double top = 0;
  double left = 0;
  double columnPitch = 0;
  double rowPitch = 0;
};

// The sheet of that name (without regard to case): from the sheet file's
// lines when it has one of that name, else from the built-in table. The sheet
// file holds one sheet a line,
//   NAME PAPER COLUMNS ROWS WIDTH HEIGHT TOP LEFT COLUMN-PITCH ROW-PITCH UNIT
// with a paper that PaperNamed knows and lengths in UNIT, "mm" or "in"; blank
// lines and lines that begin with "#" are skipped. Nothing, with the reason in
// `problem`, for a name found nowhere or a line of that name that does not
// describe a sheet whose labels lie on its paper.
std::optional<LabelSheet> FindSheet(std::string_view name, std::string_view sheetFile, std::string& problem);

// One printed line of a job: its CP437 text and whether it was printed
// condensed.
struct JobLine {
  std::string text;
  bool condensed = false;
};
using JobPage = std::vector<JobLine>;

// The pages of a job's printer bytes: lines end with line feeds (carriage
// returns dropped), pages with form feeds; the condensed code turns condensed
// print on and the reset (ESC @) off; every other escape sequence and control
// code is dropped. A page the job leaves without a line is not a page.
std::vector<JobPage> ReadJob(std::string_view bytes);

// ReadJob for a job that comes in pieces: each page is handed on as soon as
// its form feed has come, so that a long job is never read whole.
class JobReader {
 public:
  // Reads the next bytes of the job; answers the pages they end.
  std::vector<JobPage> Feed(std::string_view bytes);
  // The job's last page, when it has a line that no form feed ended.
  std::optional<JobPage> End();

 private:
  JobPage page_;
  JobLine line_;
  bool condensed_ = false;
  bool lineOpen_ = false;    // a line has begun that no line feed has ended
  bool escapeOpen_ = false;  // the last byte was an escape
};

// The font's measures for a size of one point: the advance of a character and
// the height of a line.
struct FontMetrics {
  double advance = 0.6;
  double lineHeight = 1.2;
};

// A line of text on a page: the top left corner of its line box, its size in
// points, its CP437 text (trailing blanks dropped).
struct PlacedLine {
  double x = 0;
  double y = 0;
  double size = 0;
  std::string text;
};
struct LaidPage {
  Size size;
  std::vector<PlacedLine> lines;
};

// The job's pages as a printer at 66 lines a page prints them, within the
// paper's margins, in a size that fits the widest line of the page's mode (136
// columns condensed, 80 normal, or its longest line when that is wider) and
// the 66 lines; a longer page goes on on the next one, in whole blocks of
// `blockLines` lines when that is not 0 (labels one after another).
std::vector<LaidPage> LayOutPages(const std::vector<JobPage>& job, const Paper& paper, const FontMetrics& font,
                                  int blockLines = 0);
// The job's labels, `blockLines` lines each, in the cells of sheets across and
// then down, each label in the largest size (up to 14 pt) in which its lines fit
// its cell within a margin.
std::vector<LaidPage> LayOutLabels(const std::vector<JobPage>& job, const LabelSheet& sheet, int blockLines,
                                   const FontMetrics& font);
// The envelope of the job on a page of the envelope's size: the first
// `returnLines` lines are the return address, and the address is the lines
// after the empty ones that follow, moved left by the blanks they all begin
// with. On a plain envelope the return address is at the top left and the
// address in the lower right part, where the post expects it; on a window
// envelope the address is inside the window and the return address above it,
// from the window's left edge.
LaidPage LayOutEnvelope(const std::vector<JobPage>& job, const Envelope& envelope, int returnLines,
                        const FontMetrics& font);

}  // namespace page
