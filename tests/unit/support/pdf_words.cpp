/*
 * Walks the text from one "<" to the next, counting pages and collecting the words whose tags
 * parse.
 */
#include "support/pdf_words.h"

#include <cstdio>

std::vector<PdfWord> PdfWords(const std::string& bbox) {
  std::vector<PdfWord> words;
  int page = -1;
  for (size_t at = 0; (at = bbox.find('<', at)) != std::string::npos; ++at) {
    if (bbox.compare(at, 6, "<page ") == 0) ++page;
    PdfWord w{page, 0, 0, 0, 0, ""};
    char text[256];
    // Other tags and words without text convert fewer than five fields and are skipped; text past
    // 255 bytes is cut.
    if (std::sscanf(bbox.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.xMin,
                    &w.yMin, &w.xMax, &w.yMax, text) == 5) {
      w.text = text;
      words.push_back(w);
    }
  }
  return words;
}
