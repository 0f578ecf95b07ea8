// Fuzz target: the user's file of label sheets and the spooler's answers
// about its paper, any bytes. Checks that a sheet found has its labels on its
// paper, and that a paper found has a size, so a job never draws off the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdf/page_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view name = text.substr(0, text.find_first_of(" \n"));
  std::string problem;
  if (const auto s = page::FindSheet(name, text, problem)) {
    const double right = s->left + (s->columns - 1) * s->columnPitch + s->label.width;
    const double bottom = s->top + (s->rows - 1) * s->rowPitch + s->label.height;
    if (s->columns < 1 || s->rows < 1 || right > s->paper.size.width + 1 || bottom > s->paper.size.height + 1)
      std::abort();
  } else if (problem.empty()) {
    std::abort();
  }
  if (const auto p = page::SpoolerPaper(text, text))
    if (!(p->size.width > 0 && p->size.height > 0)) std::abort();
  return 0;
}
