// Drawing laid-out pages into a PDF with cairo (the PDF surface) and pango
// (the font and its glyphs). Glyph positions are not rounded and metrics not
// hinted, so a line of n characters is n advances wide, as the layout counts.
#include "pdf/pdf_render.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

#if defined(__SANITIZE_ADDRESS__)
#define TELOX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELOX_LEAK_CHECKED 1
#endif
#endif

#ifdef TELOX_LEAK_CHECKED
// A program built with the leak checker passes over what fontconfig keeps for
// the life of the process (its caches of fonts and patterns, filled when the
// first PDF page sets text): it is never freed, by design, and is no leak of
// this program's. Every program that prints to PDF carries this, also when it
// is started without the test environment (in a terminal, by a script).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

constexpr const char* FontFamily = "DejaVu Sans Mono,monospace";
constexpr const char* Creator = "TELOX";
// The size and the text at which the font is measured.
constexpr double MeasureSize = 100;
constexpr const char* MeasureText = "MMMMMMMMMM";
constexpr int MeasureCharacters = 10;

struct GDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Context = std::unique_ptr<PangoContext, GDeleter>;
using Layout = std::unique_ptr<PangoLayout, GDeleter>;
using Font = std::unique_ptr<PangoFontDescription, FontDeleter>;

// A pango context for unhinted, unrounded text.
Context NewContext() {
  Context ctx(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(ctx.get(), options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(ctx.get(), FALSE);
  return ctx;
}

Font FontOfSize(double size) {
  Font font(pango_font_description_from_string(FontFamily));
  pango_font_description_set_absolute_size(font.get(), size * PANGO_SCALE);
  return font;
}

cairo_status_t ToSink(void* closure, const unsigned char* data, unsigned int length) {
  const auto* sink = static_cast<const PdfWriter::Sink*>(closure);
  return (*sink)(std::string_view(reinterpret_cast<const char*>(data), length)) ? CAIRO_STATUS_SUCCESS
                                                                               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

page::FontMetrics PdfFontMetrics() {
  static const page::FontMetrics metrics = [] {
    Context ctx = NewContext();
    Layout layout(pango_layout_new(ctx.get()));
    Font font = FontOfSize(MeasureSize);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), MeasureText, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    page::FontMetrics m;
    m.advance = logical.width / double(PANGO_SCALE) / MeasureCharacters / MeasureSize;
    m.lineHeight = logical.height / double(PANGO_SCALE) / MeasureSize;
    return m;
  }();
  return metrics;
}

// The surface, its cairo context and the pango layout that sets the lines.
struct PdfWriter::Drawing {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Context ctx;
  Layout layout;
  double fontSize = -1;
  Font font;
  ~Drawing() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

PdfWriter::PdfWriter(Sink sink)
    : sink_([this, sink = std::move(sink)](std::string_view bytes) {
        if (!sinkFailed_ && !sink(bytes)) sinkFailed_ = true;
        return !sinkFailed_;
      }) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::AddPage(const page::LaidPage& p) {
  if (drawing_ == nullptr) {
    drawing_ = std::make_unique<Drawing>();
    drawing_->surface = cairo_pdf_surface_create_for_stream(ToSink, &sink_, p.size.width, p.size.height);
    cairo_pdf_surface_set_metadata(drawing_->surface, CAIRO_PDF_METADATA_CREATOR, Creator);
    drawing_->cr = cairo_create(drawing_->surface);
    drawing_->ctx = NewContext();
    pango_cairo_update_context(drawing_->cr, drawing_->ctx.get());
    drawing_->layout = Layout(pango_layout_new(drawing_->ctx.get()));
  }
  Drawing& d = *drawing_;
  cairo_pdf_surface_set_size(d.surface, p.size.width, p.size.height);
  for (const page::PlacedLine& line : p.lines) {
    if (line.size != d.fontSize) {
      d.fontSize = line.size;
      d.font = FontOfSize(d.fontSize);
      pango_layout_set_font_description(d.layout.get(), d.font.get());
    }
    const std::string text = cp437::ToUtf8(line.text);
    pango_layout_set_text(d.layout.get(), text.data(), static_cast<int>(text.size()));
    cairo_move_to(d.cr, line.x, line.y);
    pango_cairo_show_layout(d.cr, d.layout.get());
  }
  cairo_show_page(d.cr);
}

bool PdfWriter::Finish() {
  if (drawing_ == nullptr) return !sinkFailed_;
  cairo_surface_finish(drawing_->surface);
  const bool drawn = cairo_surface_status(drawing_->surface) == CAIRO_STATUS_SUCCESS;
  drawing_.reset();
  return drawn && !sinkFailed_;
}

std::string RenderPdf(const std::vector<page::LaidPage>& pages) {
  std::string pdf;
  PdfWriter writer([&pdf](std::string_view bytes) {
    pdf += bytes;
    return true;
  });
  for (const page::LaidPage& p : pages) writer.AddPage(p);
  if (!writer.Finish()) pdf.clear();
  return pdf;
}
