#pragma once
// Laid-out pages as a PDF document, drawn with cairo and pango in a monospace
// font that has the glyphs of the PC character set (DejaVu Sans Mono; another
// monospace font where it is missing).
#include <string>
#include <vector>

#include "platform/linux/page_layout.h"

// The font's measures, taken from the font itself (once a run).
page::FontMetrics PdfFontMetrics();
// The pages as the bytes of a PDF file, their texts drawn from CP437 as
// Unicode; empty when cairo fails.
std::string RenderPdf(const std::vector<page::LaidPage>& pages);
