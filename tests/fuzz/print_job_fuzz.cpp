// Fuzz target: any bytes as a print job for telox-pdf. The job read in pieces
// (split where the first byte says) gives the pages of the job read whole, and
// every line laid out on a page, a label sheet or an envelope lies on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/page_layout.h"

namespace {

void CheckOnPage(const std::vector<page::LaidPage>& pages, const page::FontMetrics& font) {
  for (const page::LaidPage& p : pages)
    for (const page::PlacedLine& l : p.lines) {
      const double right = l.x + l.size * font.advance * static_cast<double>(l.text.size());
      if (!(l.size > 0) || l.x < 0 || l.y < 0 || right > p.size.width + 0.01 ||
          l.y + l.size * font.lineHeight > p.size.height + 0.01)
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const std::string_view job(reinterpret_cast<const char*>(data) + 1, size - 1);
  page::JobReader reader;
  std::vector<page::JobPage> pages;
  for (size_t at = 0; at < job.size(); at += piece)
    for (page::JobPage& p : reader.Feed(job.substr(at, piece))) pages.push_back(std::move(p));
  if (auto last = reader.End()) pages.push_back(std::move(*last));
  const std::vector<page::JobPage> whole = page::ReadJob(job);
  if (pages.size() != whole.size()) std::abort();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].size() != whole[i].size()) std::abort();
    for (size_t j = 0; j < pages[i].size(); ++j)
      if (pages[i][j].text != whole[i][j].text || pages[i][j].condensed != whole[i][j].condensed) std::abort();
  }
  const page::FontMetrics font;
  const int blockLines = data[0] % 8;
  CheckOnPage(page::LayOutPages(whole, page::A4(), font, blockLines), font);
  std::string problem;
  CheckOnPage(page::LayOutLabels(whole, *page::FindSheet("L7160", "", problem), blockLines, font), font);
  CheckOnPage({page::LayOutEnvelope(whole, *page::EnvelopeNamed("DL-window"), blockLines, font)}, font);
  return 0;
}
