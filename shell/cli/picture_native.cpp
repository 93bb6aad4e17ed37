// Text measured through Pango (the font library librsvg draws SVG text
// with), and SVG rendered to PNG by librsvg into a cairo image surface.
#include "cli/picture_native.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

namespace tarvio::cli {
namespace {

// One layout per font, kept for the process: a picture measures thousands
// of texts in a handful of fonts.
struct Font {
  // One layout per Font, reused: measure_text sets its text on every call, so it holds the last
  // text measured.
  PangoLayout* layout = nullptr;
  // Ascent and descent come from the font's metrics, not from a text, so every text in one font
  // reports the same two values.
  double ascent = 0;
  double descent = 0;
};

// Built once on first use and kept for the process; every Font's layout is made in this one
// context.
PangoContext* pango_context() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    // WHY: the page's canvas lays text out at whole CSS pixels with
    // fractional advances; hinting would round each glyph's advance.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    // Glyph positions are left fractional, so a width is the sum of the unrounded advances.
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return context;
}

const Font& font_for(std::string_view families, double size_px, int weight, bool italic) {
  // The key is the family list exactly as given, so "A, serif" and "A,serif" are two entries;
  // entries are never removed, and std::map keeps the returned references valid as others are
  // added.
  static std::map<std::tuple<std::string, double, int, bool>, Font> fonts;
  auto key = std::make_tuple(std::string(families), size_px, weight, italic);
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  PangoFontDescription* desc = pango_font_description_new();
  // ASSUMES: the family list is CSS's (comma-separated, names maybe quoted);
  // Pango takes the same list without the quotes and tries each in turn.
  std::string list;
  // Only the quote characters are removed: "'My Font', serif" becomes "My Font, serif".
  for (char ch : families) {
    if (ch != '"' && ch != '\'') list += ch;
  }
  pango_font_description_set_family(desc, list.c_str());
  // Sizes are in Pango units: 13 px becomes 13 × PANGO_SCALE.
  pango_font_description_set_absolute_size(desc, size_px * PANGO_SCALE);
  // The number is passed straight through, so CSS weights such as 400 and 700 land on the
  // PangoWeight values of the same number.
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  Font font;
  font.layout = pango_layout_new(pango_context());
  pango_layout_set_font_description(font.layout, desc);
  PangoFontMetrics* metrics = pango_context_get_metrics(pango_context(), desc, nullptr);
  font.ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
  font.descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(desc);
  // The key was not found above, so this inserts and returns the new entry.
  return fonts.emplace(std::move(key), font).first->second;
}

// cairo's write callback: each chunk of the encoded PNG is appended to the std::string passed as
// closure, and success is always reported.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// The width is the logical extent of the laid-out text, converted from Pango units to pixels;
// ascent and descent come from the cached Font.
TextExtent measure_text(std::string_view families, double size_px, int weight, bool italic, std::string_view text) {
  const Font& font = font_for(families, size_px, weight, italic);
  pango_layout_set_text(font.layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(font.layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE, font.ascent, font.descent};
}

PngResult render_png(std::string_view svg, double scale) {
  PngResult result;
  GError* error = nullptr;
  // The deleter frees the handle on every return below.
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error), g_object_unref);
  if (!handle) {
    result.error = std::string("the picture could not be read: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return result;
  }
  gdouble w = 0;
  gdouble h = 0;
  // Fails when the SVG gives no size that converts to pixels.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
    result.error = "the picture has no size";
    return result;
  }
  // A 600-unit width at scale 2 gives 1200 pixels; the 1e-6 keeps 599.99999 from truncating, and a
  // side never falls below 1 pixel.
  const int width = std::max(1, static_cast<int>(w * scale + 1e-6));
  const int height = std::max(1, static_cast<int>(h * scale + 1e-6));
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    result.error = "no room for a picture of " + std::to_string(width) + " × " + std::to_string(height) + " pixels";
    return result;
  }
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
  // Scaling by width / w rather than by scale makes the drawing fill the truncated surface: w =
  // 100.3 at scale 2 gives 200 pixels and a factor of 1.994.
  cairo_scale(cr.get(), static_cast<double>(width) / w, static_cast<double>(height) / h);
  // The viewport is the SVG's own size in pixels; the cairo scale above stretches it to the
  // surface.
  const RsvgRectangle viewport{0, 0, w, h};
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    result.error = std::string("the picture could not be drawn: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return result;
  }
  // The drawing context is destroyed before the surface is encoded.
  cr.reset();
  if (cairo_surface_write_to_png_stream(surface.get(), append_bytes, &result.bytes) != CAIRO_STATUS_SUCCESS) {
    result.error = "the PNG could not be encoded";
    // On failure the partial bytes are cleared, so a caller never receives a PNG together with an
    // error.
    result.bytes.clear();
  }
  return result;
}

// The engine calls tarvioMeasureText with families, size, weight, "1" for italic and the text, and
// reads back width, ascent and descent as three numbers with four decimals; fewer than five
// arguments give "0 0 0", and an unreadable number is read as 0.
void lend_text_measure(CoreEngine& engine) {
  engine.define("tarvioMeasureText", [](const std::vector<std::string>& a) -> std::string {
    if (a.size() < 5) return "0 0 0";
    const TextExtent m = measure_text(a[0], std::strtod(a[1].c_str(), nullptr), std::atoi(a[2].c_str()),
                                      a[3] == "1", a[4]);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.4f %.4f %.4f", m.width, m.ascent, m.descent);
    return buffer;
  });
}

}  // namespace tarvio::cli
