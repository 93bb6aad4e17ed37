// What a picture needs from the native side without a window: text measured
// with the system's fonts (as the page's canvas and an SVG viewer lay it
// out), and an SVG rendered into PNG bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/core_engine.h"

namespace tarvio::cli {

struct TextExtent {
  double width = 0;    // the advance of the text
  double ascent = 0;   // the font's extent above the alphabetic baseline
  double descent = 0;  // and below it
};

// Measures `text` in the font `families` (a CSS family list), `size_px`,
// `weight` (100–900) and italic or not, through Pango and fontconfig.
TextExtent measure_text(std::string_view families, double size_px, int weight, bool italic, std::string_view text);

// Lends `engine` measure_text as its global tarvioMeasureText(families,
// size, weight, italic "1"/"0", text) -> "width ascent descent".
void lend_text_measure(CoreEngine& engine);

struct PngResult {
  std::string bytes;  // the PNG file, when error is empty
  std::string error;
};

// Renders the SVG document `svg` at `scale` pixels per SVG unit (its width and
// height attributes) into a PNG, through librsvg and cairo.
PngResult render_png(std::string_view svg, double scale);

}  // namespace tarvio::cli
