// `tarvio export FILE [-o OUT] [--svg|--png] [--flow NAME] [--problems]
// [--scale N]`: a picture of the design, as the editor's Export SVG and
// Export PNG draw it, without a window.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/picture_native.h"

namespace tarvio::cli {
namespace {

// The usage line that goes into CommandText for read_arguments and is passed again to every
// usage_error this command returns.
constexpr const char* kUsage = "tarvio export FILE [-o OUT] [--svg|--png] [--flow NAME] [--problems] [--scale N]";

constexpr const char* kHelp = R"(usage: tarvio export FILE [-o OUT] [--svg|--png] [--flow NAME] [--problems] [--scale N]

Writes a picture of a design file, drawn by the editor's own drawing code:
every card and arrow of the architecture, cropped to the design with a
margin, without the editor's handles, eyes or selection. Cards the file
gives no position are placed by the editor's automatic layout, as the
editor places them when it opens the file. Text is measured with the
system's fonts for the families the editor names.

  --svg        write SVG (names and rows stay text)
  --png        write PNG, rendered from that SVG (at 2 pixels a unit)
               The format is taken from OUT's extension (.svg, .png)
               when neither is given; SVG on standard output.
  --flow NAME  draw the flow NAME over the dimmed architecture, with its
               name as a title and a legend of its steps
  --problems   draw the cards' problem marks
  --scale N    pixels per unit of the design (PNG; for SVG the width and
               height it asks for), from 0.1 to 8; a PNG larger than
               24,000,000 pixels is scaled down to that, and says so
  -o OUT       write it to OUT (replaced in one step) instead of standard
               output

Exit status: 0 written, 2 a file cannot be read or written, no such flow,
the picture met a limit (its size, 64 MiB, or the inheritance it resolves),
or bad usage.
)";

// WHY the same limit as the editor's Export PNG: a picture for a document,
// not a poster; past it the encoding takes long and the file grows large.
constexpr double kMaxPixels = 24'000'000;
// Each side of a PNG is also held to this many pixels, besides the whole to kMaxPixels: a 20000 ×
// 100 design at scale 2 gets fit = min(2, 0.8192, 163.84, 3.46) = 0.8192, about 16384 × 81 pixels.
constexpr double kMaxSide = 16384;
// Used for PNG only when --scale is absent; an SVG gets a scale option only when --scale was
// given.
constexpr double kDefaultScale = 2;

// Compares the tail byte for byte, so case matters: callers test .png and .PNG separately, and an
// OUT such as x.Png matches neither.
bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Reads the arguments, settles the format and scale, asks the engine's "svg" call for the picture
// as JSON, then writes the SVG text as it is or renders it to PNG at a scale fitted to the pixel
// limits.
int export_main(int argc, char** argv) {
  const CommandText command{"export", kUsage, kHelp};
  // --svg, --png and --problems are flags; -o, --output, --flow and --scale take a value.
  auto read = read_arguments(command, argc, argv, {"--svg", "--png", "--problems"},
                             {"-o", "--output", "--flow", "--scale"}, true);
  // read holds either a status to return at once or the parsed Arguments.
  if (const int* status = std::get_if<int>(&read)) return *status;
  const Arguments& args = std::get<Arguments>(read);
  // An empty out means no -o was given, which means standard output.
  const std::string out = output_option(args);

  const bool svg_asked = args.options.contains("--svg");
  const bool png_asked = args.options.contains("--png");
  if (svg_asked && png_asked) return usage_error("export", "give one format: --svg or --png", kUsage);
  bool png = png_asked;
  // With no format flag, OUT decides: x.png gives PNG, x.svg or no OUT gives SVG, and any other
  // name such as x.pdf is a usage error.
  if (!svg_asked && !png_asked) {
    if (ends_with(out, ".png") || ends_with(out, ".PNG")) {
      png = true;
    } else if (!out.empty() && !ends_with(out, ".svg") && !ends_with(out, ".SVG")) {
      return usage_error("export", "name the picture's format: --svg or --png (or an OUT ending in .svg or .png)",
                         kUsage);
    }
  }
  // Reached by --png without -o as well as never, since a .png OUT always sets out.
  if (png && out.empty()) return usage_error("export", "a PNG goes into a file: give -o OUT", kUsage);

  double scale = kDefaultScale;
  if (const auto s = args.options.find("--scale"); s != args.options.end()) {
    char* end = nullptr;
    // strtod leaves end at the first character it could not use, so "2x" fails the *end test, ""
    // fails the empty test, "inf" and "nan" fail isfinite, and "0.05" fails the range.
    scale = std::strtod(s->second.c_str(), &end);
    if (s->second.empty() || *end != '\0' || !std::isfinite(scale) || scale < 0.1 || scale > 8) {
      return usage_error("export", "--scale takes a number from 0.1 to 8, not \"" + s->second + "\"", kUsage);
    }
  }

  // problems is always sent as a boolean; flow is added only when --flow was given.
  nlohmann::json options = {{"problems", args.options.contains("--problems")}};
  if (const auto f = args.options.find("--flow"); f != args.options.end()) options["flow"] = f->second;

  const std::string& file = args.files.front();
  const auto text = read_design("export", file);
  if (!text) return kExitTrouble;
  CoreEngine* engine = start_engine("export", picture_script());
  if (engine == nullptr) return kExitTrouble;
  // Must come before the "svg" call: it gives the engine the tarvioMeasureText function the
  // drawing uses to measure text with the system's fonts.
  lend_text_measure(*engine);
  // For PNG the scale is applied by render_png instead, so the engine's SVG stays in design units.
  if (!png && args.options.contains("--scale")) options["scale"] = scale;
  const CoreAnswer answer = engine->call("svg", {*text, options.dump()});
  if (!answer.ok) {
    complain("export", file + ": " + answer.error);
    return kExitTrouble;
  }
  // Parsed without exceptions; malformed JSON comes back discarded and is reported like a picture
  // without "svg".
  const auto picture = nlohmann::json::parse(answer.text, nullptr, false);
  if (picture.is_discarded() || !picture.contains("svg")) {
    complain("export", file + ": the picture could not be made");
    return kExitTrouble;
  }
  const std::string svg = picture["svg"].get<std::string>();
  // A note is printed on standard error but does not change the exit status.
  if (picture.contains("note") && picture["note"].is_string()) {
    complain("export", file + ": " + picture["note"].get<std::string>());
  }
  if (!png) return write_output("export", out, svg);
  // The picture's size in design units, 1.0 when the answer omits it.
  const double w = picture.value("width", 1.0);
  const double h = picture.value("height", 1.0);

  // A 3000 × 2000 design at --scale 4: min(4, 5.46, 8.19, sqrt(24e6 / 6e6) = 2) gives 2, so 6000 ×
  // 4000 = 24,000,000 pixels.
  const double fit = std::min({scale, kMaxSide / w, kMaxSide / h, std::sqrt(kMaxPixels / (w * h))});
  const PngResult result = render_png(svg, fit);
  if (!result.error.empty()) {
    complain("export", file + ": " + result.error);
    return kExitTrouble;
  }
  const int status = write_output("export", out, result.bytes);
  // Reported only after a successful write and only when a limit lowered the scale; the 1e-6 keeps
  // 5999.9999 from truncating to 5999, as render_png does for its surface.
  if (status == kExitOk && fit < scale) {
    complain("export", "scaled down to " + std::to_string(static_cast<long>(w * fit + 1e-6)) + " × " +
                           std::to_string(static_cast<long>(h * fit + 1e-6)) + " pixels (at most 24,000,000)");
  }
  return status;
}

}  // namespace tarvio::cli
