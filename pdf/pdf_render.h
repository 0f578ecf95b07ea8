#pragma once
// Laid-out pages as a PDF document, drawn with cairo and pango in a monospace
// font that has the glyphs of the PC character set (DejaVu Sans Mono; another
// monospace font where it is missing). Pages are drawn one at a time and the
// document goes out as it is written, so a long job never stands whole in
// memory.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/page_layout.h"

// The font's measures, taken from the font itself (once a run).
page::FontMetrics PdfFontMetrics();

// A PDF document whose bytes go to a sink while its pages are drawn.
class PdfWriter {
 public:
  // Takes the next bytes of the document; false when they could not be kept.
  using Sink = std::function<bool(std::string_view)>;
  explicit PdfWriter(Sink sink);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Draws the page, its texts from CP437 as Unicode, and hands it on.
  void AddPage(const page::LaidPage& page);
  // Ends the document: true when every page was drawn and every byte taken.
  // A document without a page writes nothing.
  bool Finish();

 private:
  struct Drawing;
  Sink sink_;
  bool sinkFailed_ = false;
  std::unique_ptr<Drawing> drawing_;  // from the first page on
};

// The pages as the bytes of a PDF file; empty when cairo fails.
std::string RenderPdf(const std::vector<page::LaidPage>& pages);
