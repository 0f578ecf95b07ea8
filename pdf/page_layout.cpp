// Print jobs as pages: the job's lines read back from the printer bytes, the
// papers, envelopes and label sheets, and the placing of the lines on pages.
#include "pdf/page_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "formats/text.h"

namespace page {
namespace {

constexpr double PointsPerInch = 72;
constexpr double PointsPerMm = PointsPerInch / 25.4;

constexpr char Esc = 27;
constexpr char Condensed = 15;
constexpr char LineFeed = 10;
constexpr char FormFeed = 12;
constexpr char ResetCode = '@';

// A printed page: its margins, and the lines of the printer's form (66 lines,
// 11 inches at 6 lines an inch) that the line pitch is made for.
constexpr double PageMargin = 0.5 * PointsPerInch;
constexpr int FormLines = 66;
constexpr int NormalColumns = 80;
constexpr int CondensedColumns = 136;
// A label's text keeps this far from its cell's edges, and is never larger.
constexpr double LabelMargin = 2.5 * PointsPerMm;
constexpr double LargestLabelSize = 14;
// An envelope: its margins, where its address block begins (a share of the
// envelope's width and height) and the largest sizes of the two blocks.
constexpr double EnvelopeMargin = 12 * PointsPerMm;
// On a DL envelope, 220 x 110 mm, the two shares put the address block's top left corner 99 mm
// from the left and 55 mm from the top.
constexpr double AddressLeft = 0.45;
constexpr double AddressTop = 0.5;
constexpr double LargestAddressSize = 12;
constexpr double LargestReturnSize = 10;
// A window envelope's address keeps this far from the window's edges, and its
// return address this far above the window.
constexpr double WindowMargin = 3 * PointsPerMm;
constexpr double ReturnGap = 3 * PointsPerMm;
// The slack allowed where a sheet's labels meet its paper's edge.
constexpr double EdgeTolerance = 0.5;

// Both sides are put through Upper, so a user's "letter" finds "Letter" and a unit "MM" is taken
// as "mm".
bool SameName(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

Size Mm(double width, double height) { return {width * PointsPerMm, height * PointsPerMm}; }
Size In(double width, double height) { return {width * PointsPerInch, height * PointsPerInch}; }

// A row of the paper and envelope tables. An envelope's size is landscape while its media name
// gives the short side first (220 x 110 against "110x220mm"), so the size cannot be derived from
// the media name and both must be kept in step by hand.
struct NamedPaper {
  const char* name;
  Size size;
  const char* media;
};
const NamedPaper Papers[] = {
    {"A3", Mm(297, 420), "iso_a3_297x420mm"},       {"A4", Mm(210, 297), "iso_a4_210x297mm"},
    {"A5", Mm(148, 210), "iso_a5_148x210mm"},       {"Letter", In(8.5, 11), "na_letter_8.5x11in"},
    {"Legal", In(8.5, 14), "na_legal_8.5x14in"},
};
// Envelopes, landscape: the long side across.
const NamedPaper Envelopes[] = {
    {"DL", Mm(220, 110), "iso_dl_110x220mm"},
    {"C5", Mm(229, 162), "iso_c5_162x229mm"},
    {"10", In(9.5, 4.125), "na_number-10_4.125x9.5in"},
};

// The window envelopes: the plain envelope of that size and its window.
struct WindowEnvelope {
  const char* name;
  // Must be a name in Envelopes: EnvelopeNamed looks it up and dereferences the answer without a
  // check.
  const char* envelope;
  // Measured from the paper's bottom edge, unlike placed lines, which count down from the top;
  // LayOutEnvelope converts it.
  Box window;
};
constexpr double Mm(double mm) { return mm * PointsPerMm; }
constexpr double In(double in) { return in * PointsPerInch; }
const WindowEnvelope WindowEnvelopes[] = {
    {"DL-window", "DL", {Mm(20), Mm(15), Mm(90), Mm(45)}},
    {"C5-window", "C5", {Mm(20), Mm(15), Mm(90), Mm(45)}},
    {"10-window", "10", {In(0.875), In(0.5), In(4.5), In(1.125)}},
};

Paper FromTable(const NamedPaper& p) { return {p.name, p.size, p.media}; }

// A number of a text, whole: nothing for "12x" or "".
std::optional<double> Number(std::string_view s) {
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses a number with anything after it, and the finite check refuses "inf" and
  // "nan", which from_chars accepts and which would upset every later size comparison.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The size a self-describing media name ends with: "_210x297mm", "_8.5x11in".
std::optional<Size> SizeInMediaName(std::string_view name) {
  // The last underscore is the one that counts, since the name before the size may hold others:
  // "iso_a4_210x297mm" leaves "210x297mm", then 210 and 297 once the unit and the "x" are cut
  // away.
  const size_t underscore = name.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  std::string_view dims = name.substr(underscore + 1);
  double unit = 0;
  if (dims.ends_with("mm")) unit = PointsPerMm;
  else if (dims.ends_with("in")) unit = PointsPerInch;
  else return std::nullopt;
  dims.remove_suffix(2);
  const size_t x = dims.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = Number(dims.substr(0, x));
  const auto h = Number(dims.substr(x + 1));
  // Zero and negative sizes are refused here, so a paper read from a media name has a real area.
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  return Size{*w * unit, *h * unit};
}

// The words of a text, split at blanks and tabs.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Splits at line feeds into views of the given text, which must outlive them. Empty lines in the
// middle are kept, but a line feed at the very end adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    lines.push_back(text.substr(0, end));
    // The line feed goes with its line; the inner minimum keeps the last line, which may have
    // none, from removing more than is left.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// A sheet line's sheet, or the reason it is none.
std::optional<LabelSheet> ReadSheetLine(const std::vector<std::string>& w, std::string& problem) {
  // Name, paper, eight numbers and the unit. The numbers are w[2] to w[9], which become v[0] to
  // v[7].
  constexpr size_t Fields = 11;
  if (w.size() != Fields) {
    problem = "needs " + std::to_string(Fields) + " fields";
    return std::nullopt;
  }
  const auto paper = PaperNamed(w[1]);
  if (!paper) {
    problem = "unknown paper " + w[1];
    return std::nullopt;
  }
  double unit = 0;
  if (SameName(w[10], "mm")) unit = PointsPerMm;
  else if (SameName(w[10], "in")) unit = PointsPerInch;
  else {
    problem = "unit is not mm or in";
    return std::nullopt;
  }
  double v[8];
  for (int i = 0; i < 8; ++i) {
    const auto n = Number(w[2 + i]);
    if (!n || *n < 0) {
      problem = "bad number " + w[2 + i];
      return std::nullopt;
    }
    v[i] = *n;
  }
  constexpr double MostAcross = 100;  // labels across or down a sheet
  // Checked before the casts to int below, because converting a double that does not fit an int is
  // undefined. Zero gets past this test and is refused by the fit test.
  if (v[0] > MostAcross || v[1] > MostAcross || v[0] != std::floor(v[0]) || v[1] != std::floor(v[1])) {
    problem = "columns and rows must be whole numbers up to 100";
    return std::nullopt;
  }
  // The order follows the fields of LabelSheet, top before left, as in the sheet file. Columns and
  // rows are counts and so are not multiplied by the unit.
  LabelSheet s{w[0], *paper, static_cast<int>(v[0]), static_cast<int>(v[1]), {v[2] * unit, v[3] * unit},
               v[4] * unit, v[5] * unit, v[6] * unit, v[7] * unit};
  // At least one column and row is also what lets LayOutLabels divide by the labels per sheet. A
  // pitch matters only when there is a second label in that direction. For L7160 the right edge is
  // 7.25 + 2 x 66.04 + 63.5 = 202.83 mm, within A4's 210.
  const bool fits = s.columns >= 1 && s.rows >= 1 && s.label.width > 0 && s.label.height > 0 &&
                    (s.columns == 1 || s.columnPitch >= s.label.width) && (s.rows == 1 || s.rowPitch >= s.label.height) &&
                    s.left + (s.columns - 1) * s.columnPitch + s.label.width <= paper->size.width + EdgeTolerance &&
                    s.top + (s.rows - 1) * s.rowPitch + s.label.height <= paper->size.height + EdgeTolerance;
  if (!fits) {
    problem = "labels do not lie on the paper";
    return std::nullopt;
  }
  return s;
}

// The built-in sheets, in the sheet file's format.
constexpr const char* BuiltInSheets =
    "L7160 A4     3 7  63.5 38.1  15.15 7.25    66.04 38.1  mm\n"
    "L7163 A4     2 7  99.1 38.1  15.15 4.65    101.6 38.1  mm\n"
    "5160  Letter 3 10 2.625 1    0.5   0.1875  2.75  1     in\n"
    "5163  Letter 2 5  4     2    0.5   0.15625 4.1875 2    in\n";

// The sheet's line in a table, if it has one: true when found (the sheet or
// the problem set).
bool SheetInTable(std::string_view name, std::string_view table, std::optional<LabelSheet>& sheet,
                  std::string& problem) {
  for (std::string_view line : Lines(table)) {
    const std::vector<std::string> w = Words(line);
    // The first line of that name decides; later lines with the same name are not read.
    if (w.empty() || w[0].starts_with('#') || !SameName(w[0], name)) continue;
    std::string why;
    sheet = ReadSheetLine(w, why);
    // A bad line still counts as found. FindSheet then stops with this reason instead of quietly
    // using a built-in sheet of the same name.
    if (!sheet) problem = "label sheet " + w[0] + ": " + why;
    return true;
  }
  return false;
}

// The number of characters of a CP437 text: one a byte.
double Columns(const std::string& text) { return static_cast<double>(text.size()); }

// The lines without the empty ones at their end.
std::vector<std::string> WithoutTrailingEmpty(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Lines in a box: the largest size up to `largest` in which they fit it, set
// from its top left corner.
void PlaceBlock(LaidPage& page, const std::vector<std::string>& lines, double x, double y, Size box,
                double largest, const FontMetrics& font, bool centreDown = false) {
  // Nothing to place, and the line count is a divisor below.
  if (lines.empty()) return;
  // Starts at 1 so that a block of only empty lines does not divide by zero.
  double longest = 1;
  for (const std::string& l : lines) longest = std::max(longest, Columns(l));
  // The smallest of three limits: the cap, the width over the longest line, and the height over
  // all lines. With an advance of 0.6 and a line height of 1.2, 5 lines of up to 30 characters in
  // a box of 165.8 x 93.8 points get min(14, 9.2, 15.6) = 9.2.
  const double size = std::min({largest, box.width / (longest * font.advance),
                                box.height / (static_cast<double>(lines.size()) * font.lineHeight)});
  const double pitch = size * font.lineHeight;
  // Half of the height left over goes above the block. It cannot be negative for a box with room,
  // as the size was chosen to fit the height.
  if (centreDown) y += (box.height - pitch * static_cast<double>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) page.lines.push_back({x, y + pitch * static_cast<double>(i), size, lines[i]});
}

// Every line of the job, one after the other.
std::vector<std::string> AllLines(const std::vector<JobPage>& job) {
  // Page breaks are lost here on purpose of the callers' counting: labels and envelopes go by line
  // numbers over the whole job. Lines of blanks become empty, which the trimming of blocks relies
  // on.
  std::vector<std::string> lines;
  for (const JobPage& p : job)
    for (const JobLine& l : p) lines.push_back(TrimRight(l.text));
  return lines;
}

}  // namespace

// Relies on the A4 row of Papers; without it this would dereference an empty optional.
Paper A4() { return *PaperNamed("A4"); }

std::optional<Paper> PaperNamed(std::string_view name) {
  for (const NamedPaper& p : Papers)
    if (SameName(name, p.name) || SameName(name, p.media)) return FromTable(p);
  // The table is tried first, so a known media name gets the short name "A4", while an unknown one
  // serves as both name and media.
  if (const auto size = SizeInMediaName(name)) return Paper{std::string(name), *size, std::string(name)};
  return std::nullopt;
}

std::optional<Paper> SpoolerPaper(std::string_view optionsListing, std::string_view options) {
  for (std::string_view line : Lines(optionsListing)) {
    const size_t colon = line.find(':');
    // The key ends at the slash that parts an option's keyword from its label: "PageSize/Media
    // Size: A4 *Letter" gives PAGESIZE, and the starred choice gives Letter.
    const std::string key = Upper(line.substr(0, line.find('/')));
    if (colon == std::string_view::npos || (key != "PAGESIZE" && key != "MEDIA")) continue;
    for (const std::string& choice : Words(line.substr(colon + 1)))
      if (choice.starts_with('*'))
        if (auto paper = PaperNamed(std::string_view(choice).substr(1))) return paper;
  }
  for (const std::string& option : Words(options)) {
    const size_t eq = option.find('=');
    const std::string key = Upper(option.substr(0, eq));
    if (eq == std::string::npos || (key != "MEDIA" && key != "PAGESIZE")) continue;
    // media=iso_a4_210x297mm,tray-1: the first that names a paper
    std::string_view values = std::string_view(option).substr(eq + 1);
    while (!values.empty()) {
      const size_t comma = std::min(values.find(','), values.size());
      if (auto paper = PaperNamed(values.substr(0, comma))) return paper;
      values.remove_prefix(std::min(comma + 1, values.size()));
    }
  }
  return std::nullopt;
}

std::optional<Envelope> EnvelopeNamed(std::string_view name) {
  for (const NamedPaper& e : Envelopes)
    if (SameName(name, e.name)) return Envelope{FromTable(e), std::nullopt};
  for (const WindowEnvelope& w : WindowEnvelopes)
    if (SameName(name, w.name)) return Envelope{EnvelopeNamed(w.envelope)->paper, w.window};
  return std::nullopt;
}

std::optional<LabelSheet> FindSheet(std::string_view name, std::string_view sheetFile, std::string& problem) {
  std::optional<LabelSheet> sheet;
  // The sheet file comes first, so a line there replaces a built-in sheet of the same name. The
  // built-in table is read only when the file has no such line.
  if (SheetInTable(name, sheetFile, sheet, problem) || SheetInTable(name, BuiltInSheets, sheet, problem))
    return sheet;
  problem = "no label sheet " + std::string(name);
  return std::nullopt;
}

// Goes byte by byte and keeps all its state in members, so a piece may end anywhere, even between
// an escape and its code. Text after the last form feed stays in page_ and line_ for the next call
// or for End.
std::vector<JobPage> JobReader::Feed(std::string_view bytes) {
  std::vector<JobPage> pages;
  auto endLine = [this] {
    page_.push_back(std::move(line_));
    // A moved-from line has no promised content, so it is set anew, which also clears its
    // condensed mark.
    line_ = {};
    lineOpen_ = false;
  };
  for (const char b : bytes) {
    if (escapeOpen_) {
      // The byte after an escape is used up whatever it is, so a line feed or form feed there ends
      // nothing.
      escapeOpen_ = false;
      if (b == ResetCode) condensed_ = false;
    } else if (b == Esc) {
      escapeOpen_ = true;
    } else if (b == Condensed) {
      condensed_ = true;
    } else if (b == LineFeed) {
      endLine();
    } else if (b == FormFeed) {
      // Only a line with text is closed here. After "abc", line feed, form feed the page has one
      // line, not a second empty one.
      if (lineOpen_) endLine();
      // A form feed hands on a page even when it has no lines.
      pages.push_back(std::move(page_));
      page_ = {};
    } else if (static_cast<unsigned char>(b) >= 32) {
      line_.text += b;
      // One condensed character marks the whole line. The mode itself lasts over line and page
      // ends until a reset.
      line_.condensed = line_.condensed || condensed_;
      lineOpen_ = true;
    }
  }
  return pages;
}

// Call once after the last Feed. A final line without a line feed is closed first, so that it is
// not lost.
std::optional<JobPage> JobReader::End() {
  if (lineOpen_) {
    page_.push_back(std::move(line_));
    line_ = {};
    lineOpen_ = false;
  }
  std::optional<JobPage> last;
  if (!page_.empty()) last = std::move(page_);
  page_ = {};
  return last;
}

std::vector<JobPage> ReadJob(std::string_view bytes) {
  JobReader reader;
  std::vector<JobPage> pages = reader.Feed(bytes);
  if (auto last = reader.End()) pages.push_back(std::move(*last));
  return pages;
}

std::vector<LaidPage> LayOutPages(const std::vector<JobPage>& job, const Paper& paper, const FontMetrics& font,
                                  int blockLines) {
  int linesPerPage = FormLines;
  // Shortens the page to whole blocks: with 9 lines a block, 66 % 9 = 3, so 63 lines go on a page
  // and no block is split. A block longer than the form cannot be kept whole and leaves the 66
  // lines as they are.
  if (blockLines > 0 && blockLines <= FormLines) linesPerPage -= FormLines % blockLines;
  const double width = paper.size.width - 2 * PageMargin;
  // Always a 66th of the height within the margins, also when fewer lines are used, so that the
  // lines keep their places on the form.
  const double pitch = (paper.size.height - 2 * PageMargin) / FormLines;
  std::vector<LaidPage> pages;
  for (const JobPage& jobPage : job) {
    // The test for 0 lets a job page without lines through once, which gives a blank page.
    for (size_t first = 0; first == 0 || first < jobPage.size(); first += linesPerPage) {
      const size_t end = std::min(jobPage.size(), first + linesPerPage);
      double columns = NormalColumns;
      for (size_t i = first; i < end; ++i) {
        // The width is chosen for each laid page on its own, so one condensed line sets all lines
        // of its page small, but not those of the page it runs on to.
        if (jobPage[i].condensed) columns = std::max<double>(columns, CondensedColumns);
        columns = std::max(columns, Columns(TrimRight(jobPage[i].text)));
      }
      // On A4 with an advance of 0.6 and a line height of 1.2, the pitch of 11.67 allows 9.7
      // points; 80 columns allow 10.9, so the height decides. At 136 columns the width allows 6.4
      // and decides.
      const double size = std::min(pitch / font.lineHeight, width / (columns * font.advance));
      LaidPage laid{paper.size, {}};
      for (size_t i = first; i < end; ++i) {
        std::string text = TrimRight(jobPage[i].text);
        if (!text.empty())
          laid.lines.push_back({PageMargin, PageMargin + pitch * static_cast<double>(i - first), size, std::move(text)});
      }
      pages.push_back(std::move(laid));
    }
  }
  return pages;
}

std::vector<LaidPage> LayOutLabels(const std::vector<JobPage>& job, const LabelSheet& sheet, int blockLines,
                                   const FontMetrics& font) {
  const std::vector<std::string> lines = AllLines(job);
  // At least 1, or the loop below would never move on.
  const size_t block = static_cast<size_t>(std::max(blockLines, 1));
  const int perSheet = sheet.columns * sheet.rows;
  const Size inside = {sheet.label.width - 2 * LabelMargin, sheet.label.height - 2 * LabelMargin};
  std::vector<LaidPage> pages;
  int cell = 0;
  for (size_t first = 0; first < lines.size(); first += block, ++cell) {
    // A new sheet begins when the one before is full. An all-blank block still uses up its cell,
    // so later labels keep their places.
    if (cell % perSheet == 0) pages.push_back({sheet.paper.size, {}});
    const std::vector<std::string> label = WithoutTrailingEmpty(
        {lines.begin() + static_cast<std::ptrdiff_t>(first),
         lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), first + block))});
    // Cells run across first: on a sheet of 3 columns and 7 rows, cell 22 is the second sheet's
    // cell 1, in column 1 of row 0, both counted from 0.
    const int onSheet = cell % perSheet;
    const double x = sheet.left + (onSheet % sheet.columns) * sheet.columnPitch + LabelMargin;
    const double y = sheet.top + (onSheet / sheet.columns) * sheet.rowPitch + LabelMargin;
    PlaceBlock(pages.back(), label, x, y, inside, LargestLabelSize, font, true);
  }
  return pages;
}

LaidPage LayOutEnvelope(const std::vector<JobPage>& job, const Envelope& envelope, int returnLines,
                        const FontMetrics& font) {
  const std::vector<std::string> lines = AllLines(job);
  // Held between 0 and the number of lines, so that a short job or a negative count cannot take
  // the iterators out of range.
  const size_t split = std::min(lines.size(), static_cast<size_t>(std::max(returnLines, 0)));
  const std::vector<std::string> returnAddress = WithoutTrailingEmpty({lines.begin(), lines.begin() + split});
  size_t start = split;
  while (start < lines.size() && lines[start].empty()) ++start;
  std::vector<std::string> address =
      WithoutTrailingEmpty({lines.begin() + static_cast<std::ptrdiff_t>(start), lines.end()});
  // The smallest indent of the lines with text is cut from all of them: indents of 10, 10 and 12
  // become 0, 0 and 2, so the address keeps its shape.
  size_t indent = std::string::npos;
  for (const std::string& l : address)
    if (!l.empty()) indent = std::min(indent, FirstNonBlank(l));
  for (std::string& l : address)
    if (!l.empty()) l.erase(0, indent);

  const Size s = envelope.paper.size;
  LaidPage page{s, {}};
  if (const std::optional<Box>& w = envelope.window) {
    // Turns the window's bottom distance into a distance from the top: 110 - 15 - 45 = 50 mm on
    // DL. The return address then has from 12 to 47 mm.
    const double windowTop = s.height - w->bottom - w->height;
    PlaceBlock(page, returnAddress, w->left, EnvelopeMargin,
               {w->width, windowTop - ReturnGap - EnvelopeMargin}, LargestReturnSize, font);
    PlaceBlock(page, address, w->left + WindowMargin, windowTop + WindowMargin,
               {w->width - 2 * WindowMargin, w->height - 2 * WindowMargin}, LargestAddressSize, font, true);
    return page;
  }
  const double addressX = s.width * AddressLeft;
  const double addressY = s.height * AddressTop;
  // The return block ends a margin short of the address block's left and top edges, so the two
  // cannot overlap: on DL it has 75 x 31 mm.
  PlaceBlock(page, returnAddress, EnvelopeMargin, EnvelopeMargin,
             {addressX - 2 * EnvelopeMargin, addressY - 2 * EnvelopeMargin}, LargestReturnSize, font);
  PlaceBlock(page, address, addressX, addressY, {s.width - EnvelopeMargin - addressX, s.height - EnvelopeMargin - addressY},
             LargestAddressSize, font);
  return page;
}

}  // namespace page
