#pragma once
// The words of a PDF as `pdftotext -bbox` gives them, for tests that check
// where the text of a page is.
#include <string>
#include <vector>

// A word, the page it is on (from 0) and its box from the page's top left
// corner, in points.
struct PdfWord {
  int page;
  double xMin, yMin, xMax, yMax;
  std::string text;
};
std::vector<PdfWord> PdfWords(const std::string& bbox);
