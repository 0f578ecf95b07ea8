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

// The envelope by its name (DL, C5 or 10), landscape.
std::optional<Paper> EnvelopeNamed(std::string_view name);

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
// `returnLines` lines, the return address, at the top left, and the address
// (the lines after the empty ones that follow, moved left by the blanks they
// all begin with) in the lower right part, where a window or the post expects
// it.
LaidPage LayOutEnvelope(const std::vector<JobPage>& job, const Paper& envelope, int returnLines,
                        const FontMetrics& font);

}  // namespace page
